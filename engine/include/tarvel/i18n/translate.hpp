#pragma once
// The interface's texts: one dictionary per language, built into the engine from the repository's
// dictionary files.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace tarvel::i18n {

// The text of `key` in `language`, else in Dutch, else the key itself; each {name} with a value
// in `values` (an object) is replaced once, so a value that holds braces is inserted as it is.
std::string translate(std::string_view key, const nlohmann::json& values,
                      std::string_view language);

// The same rule over given dictionaries: `dict` (may be null), else `dutch`, else the key.
std::string translateIn(const nlohmann::json* dict, const nlohmann::json& dutch,
                        std::string_view key, const nlohmann::json& values);

// {name} → value in one pass over `text`.
std::string fillPlaceholders(std::string_view text, const nlohmann::json& values);

// The dictionary of a language, or nullptr when there is none.
const nlohmann::json* dictionary(std::string_view language);

}  // namespace tarvel::i18n
