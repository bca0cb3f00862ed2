#pragma once
// Records read back from storage or a peer: each listed field is checked, a missing one takes
// its default, and a field of the wrong kind makes the whole record unusable.

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <vector>

namespace tarvel::bridge::detail {

struct StoredField {
  enum class Kind { String, NonEmptyString, StringOrNull, Integer, Array, Any };
  const char* name;
  Kind kind;
  nlohmann::json fallback;  // discarded (the field is required) when it is null and kind is a
                            // string kind that allows no null
  bool required = false;
};

// The record with every listed field present, or nothing when it cannot be used. Fields the
// table does not list stay as they are.
std::optional<nlohmann::json> conform(const nlohmann::json& entry,
                                      const std::vector<StoredField>& fields);

// The entries of a stored JSON array text that conform; `dropped` counts the others. A missing
// or unreadable text is an empty list.
struct StoredList {
  std::vector<nlohmann::json> entries;
  std::size_t dropped = 0;
};
StoredList readStoredList(std::string_view text, const std::vector<StoredField>& fields);
StoredList conformList(const nlohmann::json& list, const std::vector<StoredField>& fields);

}  // namespace tarvel::bridge::detail
