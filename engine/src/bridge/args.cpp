/*
 * Reads typed fields out of a JSON object and reports a mismatch as an ArgumentError that names
 * the field's full path. The getters look fields up through find, and the required ones call fail,
 * which throws. The optional getters ask has first, so null counts as not given, but a value of
 * the wrong type still throws. object and element return Readers with a longer path, which keeps
 * nested messages exact. wholeCount stands apart and answers with nullopt instead of throwing.
 */
#include "tarvel/bridge/args.hpp"

#include <cmath>
#include <limits>

namespace tarvel::bridge {
namespace {

using nlohmann::json;

const json& nullJson() {
  // Static, so that raw can return a reference that stays valid after the call.
  static const json kNull;
  return kNull;
}

}  // namespace

// Accepts a non-negative whole number in any JSON number form: 3 and 3.0 give 3, while -1, 2.5 and
// text give nullopt.
std::optional<std::int64_t> wholeCount(const json& value) {
  if (value.is_number_unsigned()) {
    const auto n = value.get<std::uint64_t>();
    if (n <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return static_cast<std::int64_t>(n);
    }
  } else if (value.is_number_integer()) {
    const auto n = value.get<std::int64_t>();
    if (n >= 0) return n;
  } else if (value.is_number_float()) {
    const double d = value.get<double>();
    // NaN fails the first comparison. The bound lies just below 2^63, so the cast cannot overflow.
    if (d >= 0 && std::trunc(d) == d && d < 9.2e18) return static_cast<std::int64_t>(d);
  }
  return std::nullopt;
}

Reader::Reader(const json& value, std::string path) : value_(value), path_(std::move(path)) {}

// Returns the Reader itself, so the check can be chained before a getter.
Reader& Reader::requireObject() {
  if (!value_.is_object()) {
    throw ArgumentError((path_.empty() ? std::string("the arguments") : path_) +
                        " must be an object");
  }
  return *this;
}

// With path "items[2]" and field "id" this gives "items[2].id"; at the top level it is just "id".
std::string Reader::pathOf(std::string_view field) const {
  return path_.empty() ? std::string(field) : path_ + "." + std::string(field);
}

void Reader::fail(std::string_view field, std::string_view expected) const {
  const json* v = find(field);
  std::string what = (v == nullptr || v->is_null()) ? " is missing: expected " : " must be ";
  throw ArgumentError(pathOf(field) + what + std::string(expected));
}

// Gives nullptr for an absent field and also when the value is no object. A field holding null is
// found, so callers test for that separately.
const json* Reader::find(std::string_view field) const {
  if (!value_.is_object()) return nullptr;
  auto it = value_.find(field);
  return it == value_.end() ? nullptr : &*it;
}

bool Reader::has(std::string_view field) const {
  const json* v = find(field);
  return v != nullptr && !v->is_null();
}

std::string Reader::string(std::string_view field) const {
  const json* v = find(field);
  if (v == nullptr || !v->is_string()) fail(field, "a string");
  return v->get<std::string>();
}

std::optional<std::string> Reader::optString(std::string_view field) const {
  if (!has(field)) return std::nullopt;
  return string(field);
}

bool Reader::boolean(std::string_view field) const {
  const json* v = find(field);
  if (v == nullptr || !v->is_boolean()) fail(field, "a boolean");
  return v->get<bool>();
}

std::optional<bool> Reader::optBoolean(std::string_view field) const {
  if (!has(field)) return std::nullopt;
  return boolean(field);
}

std::int64_t Reader::integer(std::string_view field) const {
  const json* v = find(field);
  if (v != nullptr && (v->is_number_integer() || v->is_number_unsigned())) {
    // Unsigned values above the int64 maximum would turn negative in the conversion, so they are
    // refused first.
    if (v->is_number_unsigned() &&
        v->get<std::uint64_t>() >
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      fail(field, "an integer in range");
    }
    return v->get<std::int64_t>();
  }
  // JavaScript sends 1e3 and 1000.0 for whole numbers too.
  if (v != nullptr && v->is_number_float()) {
    double d = v->get<double>();
    if (std::trunc(d) == d && std::fabs(d) < 9.2e18) return static_cast<std::int64_t>(d);
  }
  fail(field, "an integer");
}

double Reader::number(std::string_view field) const {
  const json* v = find(field);
  if (v == nullptr || !v->is_number()) fail(field, "a number");
  return v->get<double>();
}

// Never throws for an absent field; it reads as JSON null.
const json& Reader::raw(std::string_view field) const {
  const json* v = find(field);
  return v == nullptr ? nullJson() : *v;
}

Reader Reader::object(std::string_view field) const {
  const json* v = find(field);
  if (v == nullptr || !v->is_object()) fail(field, "an object");
  return Reader(*v, pathOf(field));
}

const json& Reader::array(std::string_view field, bool optional) const {
  // Static for the same reason as the null value: the caller receives a reference.
  static const json kEmpty = json::array();
  const json* v = find(field);
  if (optional && (v == nullptr || v->is_null())) return kEmpty;
  if (v == nullptr || !v->is_array()) fail(field, "an array");
  return *v;
}

// Expects the list that array returned for the same field, since the path is built from the field
// name alone. at throws when i is out of range.
Reader Reader::element(std::string_view field, const json& array, std::size_t i) const {
  return Reader(array.at(i), pathOf(field) + "[" + std::to_string(i) + "]");
}

}  // namespace tarvel::bridge
