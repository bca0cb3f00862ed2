/*
 * Describes the JSON values that bridge functions take and return, checks values against those
 * descriptions and writes the descriptions out as JSON. A Shape holds a shared, constant node; the
 * free functions at the end create nodes, and the modifiers return a changed copy. check walks a
 * value and its shape together and throws ArgumentError with the path of the first mismatch.
 * describe walks the shape alone and collects named shapes in a table, leaving references in their
 * place.
 */
#include "tarvel/bridge/shape.hpp"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "tarvel/bridge/args.hpp"

namespace tarvel::bridge {

using nlohmann::json;

// One struct serves all kinds, and the vectors are filled only for the kinds noted beside them.
struct Shape::Node {
  Kind kind = Kind::Any;
  bool nullable = false;
  // Only written out by describe. check does not reject undeclared fields on any object, open or
  // not.
  bool open = false;
  // Makes check stop after the outer kind, so the contents are not looked at.
  bool passedThrough = false;
  // When set, describe stores the shape in the types table under this name.
  std::string name;
  std::string brand;
  std::vector<std::string> values;  // Listed
  std::vector<Field> fields;        // Object
  std::vector<Shape> element;       // Array, Record: one
};

namespace {

// Copies one level only: fields and element shapes go on sharing their nodes, which is fine
// because those are constant.
std::shared_ptr<Shape::Node> copyOf(const std::shared_ptr<const Shape::Node>& node) {
  return std::make_shared<Shape::Node>(*node);
}

std::string listedText(const std::vector<std::string>& values) {
  std::string out;
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Three values read as "a", "b" or "c", and two as "a" or "b".
    if (i > 0) out += i + 1 == values.size() ? " or " : ", ";
    out += '"' + values[i] + '"';
  }
  return out;
}

std::string expected(const Shape::Node& n) {
  std::string out;
  switch (n.kind) {
    case Shape::Kind::Any:
      out = "a value";
      break;
    case Shape::Kind::String:
      out = "a string";
      break;
    case Shape::Kind::Number:
      out = "a number";
      break;
    case Shape::Kind::Integer:
      out = "an integer";
      break;
    case Shape::Kind::Boolean:
      out = "a boolean";
      break;
    case Shape::Kind::Listed:
      out = listedText(n.values);
      break;
    case Shape::Kind::Object:
    case Shape::Kind::Record:
      out = "an object";
      break;
    case Shape::Kind::Array:
      out = "an array";
      break;
  }
  return n.nullable ? out + " or null" : out;
}

// Accepts the same range as Reader::integer, so an argument that passes here can also be read
// there.
bool isInteger(const json& v) {
  // The library counts unsigned values as integers too, so those above the int64 maximum are
  // sorted out here.
  if (v.is_number_integer()) {
    return !v.is_number_unsigned() ||
           v.get<std::uint64_t>() <=
               static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  }
  // JavaScript sends 1e3 and 1000.0 for whole numbers too.
  if (!v.is_number_float()) return false;
  const double d = v.get<double>();
  return std::trunc(d) == d && std::fabs(d) < 9.2e18;
}

// Compares the outer kind only; check descends into fields and elements. Null fits only Any here,
// because check deals with nullable shapes beforehand.
bool fits(const Shape::Node& n, const json& v) {
  switch (n.kind) {
    case Shape::Kind::Any:
      return true;
    case Shape::Kind::String:
      return v.is_string();
    case Shape::Kind::Number:
      return v.is_number();
    case Shape::Kind::Integer:
      return isInteger(v);
    case Shape::Kind::Boolean:
      return v.is_boolean();
    case Shape::Kind::Listed:
      if (!v.is_string()) return false;
      for (const auto& value : n.values) {
        if (v == value) return true;
      }
      return false;
    case Shape::Kind::Object:
    case Shape::Kind::Record:
      return v.is_object();
    case Shape::Kind::Array:
      return v.is_array();
  }
  return false;
}

std::string member(const std::string& path, std::string_view field) {
  return path.empty() ? std::string(field) : path + "." + std::string(field);
}

const char* kindName(Shape::Kind kind) {
  switch (kind) {
    case Shape::Kind::Any:
      return "any";
    case Shape::Kind::String:
      return "string";
    case Shape::Kind::Number:
      return "number";
    case Shape::Kind::Integer:
      return "integer";
    case Shape::Kind::Boolean:
      return "boolean";
    case Shape::Kind::Listed:
      return "listed";
    case Shape::Kind::Object:
      return "object";
    case Shape::Kind::Array:
      return "array";
    case Shape::Kind::Record:
      return "record";
  }
  return "any";
}

}  // namespace

Shape::Shape() : node_(std::make_shared<Node>()) {}
Shape::Shape(std::shared_ptr<const Node> node) : node_(std::move(node)) {}

Shape::Kind Shape::kind() const { return node_->kind; }

// Works on a copy, as all modifiers do, so a shape shared by several declarations is not changed
// by one of them.
Shape Shape::orNull() const {
  auto n = copyOf(node_);
  n->nullable = true;
  return Shape(std::move(n));
}

Shape Shape::named(std::string name) const {
  auto n = copyOf(node_);
  n->name = std::move(name);
  return Shape(std::move(n));
}

Shape Shape::branded(std::string brand) const {
  if (node_->kind != Kind::String) throw std::logic_error("only strings are branded");
  auto n = copyOf(node_);
  n->brand = std::move(brand);
  return Shape(std::move(n));
}

Shape Shape::with(std::initializer_list<Field> fields) const {
  if (node_->kind != Kind::Object) throw std::logic_error("only objects gain fields");
  auto n = copyOf(node_);
  // The longer object is a different declaration. Under the old name describe would find two
  // unequal shapes and throw.
  n->name.clear();
  n->fields.insert(n->fields.end(), fields.begin(), fields.end());
  return Shape(std::move(n));
}

Shape Shape::open() const {
  auto n = copyOf(node_);
  n->open = true;
  return Shape(std::move(n));
}

Shape Shape::passedThrough() const {
  auto n = copyOf(node_);
  n->passedThrough = true;
  return Shape(std::move(n));
}

void Shape::checkArgument(const json& value, const std::string& path) const {
  check(value, path, false);
}

void Shape::checkAnswer(const json& value, const std::string& path) const {
  check(value, path, true);
}

// The order matters: an allowed null ends the check, then the outer kind is tested, and only then
// are the contents visited. Paths grow on the way down, as in "messages[2].id". An answer is held
// to a stricter rule for optional fields than an argument.
void Shape::check(const json& value, const std::string& path, bool answer) const {
  const Node& n = *node_;
  if (value.is_null() && n.nullable) return;
  if (!fits(n, value)) {
    const std::string where = path.empty() ? "the arguments" : path;
    // A null element of a list is a wrong value; only a field can be missing.
    const bool element = !path.empty() && path.back() == ']';
    const bool missing = value.is_null() && n.kind != Kind::Any && !element;
    if (missing) throw ArgumentError(where + " is missing: expected " + expected(n));
    // An unsigned value fails the integer test only by being too large, so the message speaks of
    // the range and not the type.
    if (n.kind == Kind::Integer && value.is_number_unsigned()) {
      throw ArgumentError(where + " must be an integer in range");
    }
    throw ArgumentError(where + " must be " + expected(n));
  }
  if (n.passedThrough) return;
  if (n.kind == Kind::Object) {
    static const json kNull;
    for (const auto& f : n.fields) {
      auto it = value.find(f.name);
      // An absent required field is checked as null. That gives the "is missing" message, but
      // passes when the shape is nullable or Any.
      const json& v = it == value.end() ? kNull : *it;
      // Arguments: absent and null both mean "not given"; an answer leaves an optional out.
      if (f.optional && (it == value.end() || (!answer && v.is_null()))) continue;
      f.shape.check(v, member(path, f.name), answer);
    }
  } else if (n.kind == Kind::Array) {
    for (std::size_t i = 0; i < value.size(); ++i) {
      n.element.front().check(value[i], path + "[" + std::to_string(i) + "]", answer);
    }
  } else if (n.kind == Kind::Record) {
    // Keys of a record are free; only the values have a declared shape.
    for (const auto& [key, v] : value.items())
      n.element.front().check(v, member(path, key), answer);
  }
}

// Returns the full description of an unnamed shape, or a reference for a named one after putting
// its description into types. Nested shapes are handled first, so their names are in the table
// before the outer one.
json Shape::describe(json& types) const {
  const Node& n = *node_;
  json out = {{"kind", kindName(n.kind)}};
  if (n.nullable) out["nullable"] = true;
  if (!n.brand.empty()) out["brand"] = n.brand;
  if (n.open) out["open"] = true;
  if (n.kind == Kind::Listed) out["values"] = n.values;
  if (n.kind == Kind::Object) {
    json fields = json::array();
    for (const auto& f : n.fields) {
      json field = {{"name", f.name}, {"shape", f.shape.describe(types)}};
      if (f.optional) field["optional"] = true;
      fields.push_back(std::move(field));
    }
    out["fields"] = std::move(fields);
  }
  if (n.kind == Kind::Array || n.kind == Kind::Record) {
    out["element"] = n.element.front().describe(types);
  }
  if (n.name.empty()) return out;
  // A name stands for one declaration; a second, different one under it is a mistake.
  out.erase("nullable");
  // Nullability belongs to the place of use and was removed above, so a shape and its orNull form
  // share one entry. The flag returns on the reference.
  auto known = types.find(n.name);
  if (known == types.end()) {
    types[n.name] = out;
  } else if (*known != out) {
    throw std::logic_error("two different shapes are named " + n.name);
  }
  json ref = {{"kind", "ref"}, {"name", n.name}};
  if (n.nullable) ref["nullable"] = true;
  return ref;
}

Field::Field(std::string name, Shape shape, bool optional)
    : name(std::move(name)), shape(std::move(shape)), optional(optional) {}

// Marks the field as one that may be left out. In arguments null is accepted for it too; in an
// answer null must fit the shape.
Field opt(std::string name, Shape shape) { return {std::move(name), std::move(shape), true}; }

namespace {
Shape::Node nodeOf(Shape::Kind kind) {
  Shape::Node n;
  n.kind = kind;
  return n;
}
}  // namespace

// Uses the default node, whose kind is Any.
Shape any() { return {}; }
Shape string() { return Shape(std::make_shared<Shape::Node>(nodeOf(Shape::Kind::String))); }
Shape number() { return Shape(std::make_shared<Shape::Node>(nodeOf(Shape::Kind::Number))); }
Shape integer() { return Shape(std::make_shared<Shape::Node>(nodeOf(Shape::Kind::Integer))); }
Shape boolean() { return Shape(std::make_shared<Shape::Node>(nodeOf(Shape::Kind::Boolean))); }

Shape listed(std::initializer_list<std::string_view> values) {
  auto n = std::make_shared<Shape::Node>(nodeOf(Shape::Kind::Listed));
  for (auto v : values) n->values.emplace_back(v);
  return Shape(std::move(n));
}

Shape object(std::initializer_list<Field> fields) {
  auto n = std::make_shared<Shape::Node>(nodeOf(Shape::Kind::Object));
  // The declared order is kept: check visits fields in it, and describe lists them in it.
  n->fields.assign(fields.begin(), fields.end());
  return Shape(std::move(n));
}

Shape array(Shape element) {
  auto n = std::make_shared<Shape::Node>(nodeOf(Shape::Kind::Array));
  // Exactly one element shape is stored, which check and describe rely on when they call front().
  // record does the same for its values.
  n->element.push_back(std::move(element));
  return Shape(std::move(n));
}

Shape record(Shape value) {
  auto n = std::make_shared<Shape::Node>(nodeOf(Shape::Kind::Record));
  n->element.push_back(std::move(value));
  return Shape(std::move(n));
}

}  // namespace tarvel::bridge
