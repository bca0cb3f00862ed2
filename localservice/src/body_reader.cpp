/*
 * Reads typed fields out of a JSON object and turns a wrong one into an ApiError 400 that carries
 * the field's path. Lookups by key go through find, which treats an absent key and null alike. The
 * optional readers then check the type and return nothing for a missing field, while the required
 * ones call their optional twin and add the error for a missing value. Nested objects and list
 * items come back as new readers with a longer path. Readers refer to the JSON without copying it,
 * so the parsed body must outlive them.
 */
#include "body_reader.hpp"

#include <algorithm>

namespace tarvel::ls {

namespace {

std::string inQuotes(std::string_view path) { return "‘" + std::string(path) + "’"; }

// Joins the values for an error text: "busy" and "free" give "busy, free". An empty list gives an
// empty string.
std::string listed(std::initializer_list<std::string_view> allowed) {
  std::string out;
  for (auto value : allowed) out += (out.empty() ? "" : ", ") + std::string(value);
  return out;
}

}  // namespace

// Keeps a reference to `object`, so a temporary passed here would dangle after the call.
BodyReader::BodyReader(const json& object, std::string path)
    : object_(object), path_(std::move(path)) {}

// Under path "filters", key "from" gives "filters.from". A key that starts with "[" is joined
// without a dot, so "attachments" and "[2]" give "attachments[2]".
std::string BodyReader::pathOf(std::string_view key) const {
  if (path_.empty()) return std::string(key);
  if (!key.empty() && key.front() == '[') return path_ + std::string(key);
  return path_ + "." + std::string(key);
}

const json* BodyReader::find(std::string_view key) const {
  // A body that is a list or a bare value has no members, so a required field is reported as
  // missing instead of the lookup throwing.
  if (!object_.is_object()) return nullptr;
  auto it = object_.find(key);
  if (it == object_.end() || it->is_null()) return nullptr;
  // Points into the JSON itself, so it holds while that object is neither changed nor destroyed.
  return &*it;
}

bool BodyReader::has(std::string_view key) const { return find(key) != nullptr; }

// A caller's message replaces the text and leaves the path as it is. Callers read the value
// straight after their check because this never returns.
void BodyReader::fail(std::string_view key, const std::string& message,
                      const std::string& fallback) const {
  throw ApiError(400, message.empty() ? fallback : message, "INVALID_INPUT", pathOf(key));
}

std::optional<std::string> BodyReader::optionalText(std::string_view key,
                                                    const std::string& message) const {
  const json* value = find(key);
  if (!value) return std::nullopt;
  // An empty string is text too and passes; a caller that needs content must check for it.
  if (!value->is_string()) fail(key, message, "Het veld " + inQuotes(pathOf(key)) + " moet tekst zijn.");
  return value->get<std::string>();
}

std::string BodyReader::text(std::string_view key, const std::string& message) const {
  auto value = optionalText(key, message);
  if (!value) fail(key, message, "Het veld " + inQuotes(pathOf(key)) + " ontbreekt.");
  return *value;
}

std::optional<std::int64_t> BodyReader::optionalInteger(std::string_view key, std::int64_t min,
                                                        std::int64_t max,
                                                        const std::string& message) const {
  const json* value = find(key);
  if (!value) return std::nullopt;
  std::string range = "Het veld " + inQuotes(pathOf(key)) + " moet een geheel getal van " +
                      std::to_string(min) + " tot en met " + std::to_string(max) + " zijn.";
  // Unsigned values go first, since one above the signed 64-bit limit would turn negative when
  // cast. With a range of 1 to 10, 2^63 is compared as unsigned and refused.
  if (value->is_number_unsigned()) {
    auto n = value->get<std::uint64_t>();
    // A negative `max` is tested before the cast: -1 would become the largest unsigned number and
    // let any value through.
    if (max < 0 || n > static_cast<std::uint64_t>(max)) fail(key, message, range);
    if (static_cast<std::int64_t>(n) < min) fail(key, message, range);
    return static_cast<std::int64_t>(n);
  }
  // What is left is signed or no whole number at all. 3.0 is stored as a floating-point number and
  // refused, although its value is whole.
  if (!value->is_number_integer()) fail(key, message, range);
  auto n = value->get<std::int64_t>();
  if (n < min || n > max) fail(key, message, range);
  return n;
}

std::int64_t BodyReader::integer(std::string_view key, std::int64_t min, std::int64_t max,
                                 const std::string& message) const {
  auto value = optionalInteger(key, min, max, message);
  if (!value) fail(key, message, "Het veld " + inQuotes(pathOf(key)) + " ontbreekt.");
  return *value;
}

std::optional<bool> BodyReader::optionalBoolean(std::string_view key,
                                                const std::string& message) const {
  const json* value = find(key);
  if (!value) return std::nullopt;
  if (!value->is_boolean())
    fail(key, message, "Het veld " + inQuotes(pathOf(key)) + " moet true of false zijn.");
  return value->get<bool>();
}

std::optional<std::string> BodyReader::optionalOneOf(
    std::string_view key, std::initializer_list<std::string_view> allowed,
    const std::string& message) const {
  std::string choice = "Het veld " + inQuotes(pathOf(key)) + " moet een van deze waarden zijn: " +
                       listed(allowed) + ".";
  const json* value = find(key);
  if (!value) return std::nullopt;
  if (!value->is_string()) fail(key, message, choice);
  auto text = value->get<std::string>();
  // The match is exact, so case and surrounding spaces count.
  if (std::find(allowed.begin(), allowed.end(), text) == allowed.end()) fail(key, message, choice);
  return text;
}

std::string BodyReader::oneOf(std::string_view key, std::initializer_list<std::string_view> allowed,
                              const std::string& message) const {
  auto value = optionalOneOf(key, allowed, message);
  if (!value) fail(key, message, "Het veld " + inQuotes(pathOf(key)) + " ontbreekt.");
  return *value;
}

std::optional<BodyReader> BodyReader::optionalObject(std::string_view key) const {
  const json* value = find(key);
  if (!value) return std::nullopt;
  if (!value->is_object()) fail(key, {}, "Het veld " + inQuotes(pathOf(key)) + " moet een object zijn.");
  // The child carries its full path from the root, so errors raised through it need nothing from
  // the parent.
  return BodyReader(*value, pathOf(key));
}

BodyReader BodyReader::object(std::string_view key) const {
  auto value = optionalObject(key);
  if (!value) fail(key, {}, "Het veld " + inQuotes(pathOf(key)) + " ontbreekt.");
  return *value;
}

namespace {

// Gives the list to loop over, with an absent or null field read as an empty one. Exactly
// `maxItems` items still pass. It stands outside the class, so the caller does the private lookup
// and hands in the result.
const json& listOf(const BodyReader& reader, const json* value, std::string_view key,
                   size_t maxItems) {
  // Static, because the function returns a reference that must outlive the call.
  static const json empty = json::array();
  if (!value) return empty;
  std::string path = reader.pathOf(key);
  if (!value->is_array())
    throw ApiError(400, "Het veld ‘" + path + "’ moet een lijst zijn.", "INVALID_INPUT", path);
  if (value->size() > maxItems)
    throw ApiError(400,
                   "Het veld ‘" + path + "’ mag hoogstens " + std::to_string(maxItems) +
                       " onderdelen hebben.",
                   "INVALID_INPUT", path);
  return *value;
}

}  // namespace

std::vector<BodyReader> BodyReader::objects(std::string_view key, size_t maxItems) const {
  const json& list = listOf(*this, find(key), key, maxItems);
  std::vector<BodyReader> out;
  for (size_t i = 0; i < list.size(); ++i) {
    std::string path = pathOf(key) + "[" + std::to_string(i) + "]";
    // A null item is refused here, unlike a null field, so positions in the result match those in
    // the body.
    if (!list[i].is_object())
      throw ApiError(400, "Het veld ‘" + path + "’ moet een object zijn.", "INVALID_INPUT", path);
    out.emplace_back(list[i], path);
  }
  return out;
}

// Copies the strings, so unlike the readers from `objects` the result does not depend on the body
// staying alive. One wrong item fails the whole list.
std::vector<std::string> BodyReader::texts(std::string_view key, size_t maxItems) const {
  const json& list = listOf(*this, find(key), key, maxItems);
  std::vector<std::string> out;
  for (size_t i = 0; i < list.size(); ++i) {
    std::string path = pathOf(key) + "[" + std::to_string(i) + "]";
    if (!list[i].is_string())
      throw ApiError(400, "Het veld ‘" + path + "’ moet tekst zijn.", "INVALID_INPUT", path);
    out.push_back(list[i].get<std::string>());
  }
  return out;
}

}  // namespace tarvel::ls
