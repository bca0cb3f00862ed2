#pragma once
// Generated at build time from i18n/<language>.json.

#include <string_view>

namespace tarvel::i18n::detail {

// The JSON text of a language's dictionary; empty for an unknown language.
std::string_view dictionaryText(std::string_view language);

}  // namespace tarvel::i18n::detail
