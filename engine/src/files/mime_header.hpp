#pragma once
// Header blocks of a MIME entity and the parameters of structured fields.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tarvel::files::detail {

// The header block and the body, split at the first empty line; nothing without one.
struct Entity {
  std::string_view header;
  std::string_view body;
};
std::optional<Entity> splitEntity(std::string_view text);

// Lower-cased field names to raw values (unfolded, trimmed); a later field replaces an earlier.
std::map<std::string, std::string> readHeader(std::string_view block);

// "type/subtype; a=b; c=\"d\"": the value before the first ";" in lower case, and the parameters.
struct Structured {
  std::string value;
  std::map<std::string, std::string> params;  // names lower case, values unquoted and raw
  // A parameter decoded: name="…" with encoded words, else RFC 2231 name*= or name*0…; "" when
  // absent.
  [[nodiscard]] std::string param(std::string_view name) const;
};
Structured readStructured(std::string_view raw);

}  // namespace tarvel::files::detail
