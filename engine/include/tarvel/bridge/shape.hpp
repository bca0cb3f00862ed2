#pragma once
// The declared shape of a function's arguments or answer. One declaration checks the arguments
// (errors name the field by path: "messages[2].from.email"), checks answers in the tests, and is
// written out as the interface's TypeScript types and the README's function table.

#include <initializer_list>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace tarvel::bridge {

class Shape;

struct Field;

class Shape {
 public:
  enum class Kind { Any, String, Number, Integer, Boolean, Listed, Object, Array, Record };

  Shape();  // Any

  [[nodiscard]] Kind kind() const;
  // A copy that also admits null.
  [[nodiscard]] Shape orNull() const;
  // A copy that the interface knows by `name` (one TypeScript type, referenced by its name).
  [[nodiscard]] Shape named(std::string name) const;
  // A string the interface keeps apart from other strings (a branded TypeScript type).
  [[nodiscard]] Shape branded(std::string brand) const;
  // An object with more fields (an unnamed copy).
  [[nodiscard]] Shape with(std::initializer_list<Field> fields) const;
  // An object whose other fields the interface may read too (an index signature).
  [[nodiscard]] Shape open() const;
  // Only its kind is checked: for a stored record the engine passes through (and answers with
  // its changes), which may hold values an older version wrote.
  [[nodiscard]] Shape passedThrough() const;

  // Throws ArgumentError naming the first wrong field under `path` (empty for the arguments).
  void checkArgument(const nlohmann::json& value, const std::string& path = {}) const;
  // The same check for an answer, which must also hold every field it does not mark optional.
  void checkAnswer(const nlohmann::json& value, const std::string& path = {}) const;

  // The declaration as data; named shapes become {"ref": name} and are listed once in `types`.
  [[nodiscard]] nlohmann::json describe(nlohmann::json& types) const;

  struct Node;

 private:
  friend Shape any();
  friend Shape string();
  friend Shape number();
  friend Shape integer();
  friend Shape boolean();
  friend Shape listed(std::initializer_list<std::string_view> values);
  friend Shape object(std::initializer_list<Field> fields);
  friend Shape array(Shape element);
  friend Shape record(Shape value);
  explicit Shape(std::shared_ptr<const Node> node);
  void check(const nlohmann::json& value, const std::string& path, bool answer) const;
  std::shared_ptr<const Node> node_;
};

struct Field {
  Field(std::string name, Shape shape, bool optional = false);
  std::string name;
  Shape shape;
  bool optional;
};

// A field that may be absent (or null, in arguments).
Field opt(std::string name, Shape shape);

Shape any();
Shape string();
Shape number();
Shape integer();  // a whole number; JavaScript's 1e3 and 1000.0 count
Shape boolean();
Shape listed(std::initializer_list<std::string_view> values);
Shape object(std::initializer_list<Field> fields = {});
Shape array(Shape element);
Shape record(Shape value);  // an object of any keys, each holding `value`

}  // namespace tarvel::bridge
