/*
 * Checks JSON records against a table of fields and fills in the optional ones that are absent.
 * readStoredList parses text and passes the result to conformList, which runs conform on each
 * entry, keeps the completed copies and counts the rejected ones.
 */
#include "stored.hpp"

namespace tarvel::bridge::detail {

using nlohmann::json;

namespace {

bool fits(StoredField::Kind kind, const json& v) {
  switch (kind) {
    case StoredField::Kind::String:
      return v.is_string();
    case StoredField::Kind::NonEmptyString:
      return v.is_string() && !v.get_ref<const std::string&>().empty();
    case StoredField::Kind::StringOrNull:
      return v.is_string() || v.is_null();
    case StoredField::Kind::Integer:
      return v.is_number_integer() || v.is_number_unsigned();
    case StoredField::Kind::Array:
      return v.is_array();
    case StoredField::Kind::Any:
      return true;
  }
  return false;
}

}  // namespace

std::optional<json> conform(const json& entry, const std::vector<StoredField>& fields) {
  if (!entry.is_object()) return std::nullopt;
  json out = entry;
  for (const auto& f : fields) {
    auto it = out.find(f.name);
    if (it == out.end()) {
      if (f.required) return std::nullopt;
      // The fallback does not pass through fits, so a table may give a default of another kind
      // than the one it demands of a value that is present.
      out[f.name] = f.fallback;
    } else if (!fits(f.kind, *it)) {
      return std::nullopt;
    }
  }
  return out;
}

StoredList conformList(const json& list, const std::vector<StoredField>& fields) {
  StoredList out;
  if (!list.is_array()) return out;
  for (const auto& entry : list) {
    if (auto record = conform(entry, fields)) {
      out.entries.push_back(std::move(*record));
    } else {
      ++out.dropped;
    }
  }
  return out;
}

StoredList readStoredList(std::string_view text, const std::vector<StoredField>& fields) {
  // With exceptions turned off, unparsable text comes back as a discarded value. It gives an empty
  // list with dropped at 0, just like valid JSON that is not an array.
  json list = json::parse(text, nullptr, false);
  if (list.is_discarded()) return {};
  return conformList(list, fields);
}

}  // namespace tarvel::bridge::detail
