#pragma once
// Typed reading of JSON arguments. The registry has checked them against the function's declared
// shape first (bridge/shape.hpp); a field read here that the shape does not cover still throws
// ArgumentError naming the field by its path, which the registry turns into "bad_arguments".

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tarvel::bridge {

class ArgumentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A count sent by the service: a whole number >= 0, else nothing (the callers pick the default).
[[nodiscard]] std::optional<std::int64_t> wholeCount(const nlohmann::json& value);

class Reader {
 public:
  // `path` names `value` in messages; empty for the top-level arguments.
  explicit Reader(const nlohmann::json& value, std::string path = {});

  // Throws unless the value is an object.
  Reader& requireObject();

  [[nodiscard]] bool has(std::string_view field) const;  // present and not null
  [[nodiscard]] std::string string(std::string_view field) const;
  [[nodiscard]] std::optional<std::string> optString(std::string_view field) const;
  [[nodiscard]] bool boolean(std::string_view field) const;
  [[nodiscard]] std::optional<bool> optBoolean(std::string_view field) const;
  [[nodiscard]] std::int64_t integer(std::string_view field) const;
  [[nodiscard]] double number(std::string_view field) const;
  // The raw value (any type), or null when absent.
  [[nodiscard]] const nlohmann::json& raw(std::string_view field) const;
  [[nodiscard]] Reader object(std::string_view field) const;
  // An array field; absent or null gives an empty array when `optional`.
  [[nodiscard]] const nlohmann::json& array(std::string_view field, bool optional = false) const;
  // Reader for element `i` of an array field read with array().
  [[nodiscard]] Reader element(std::string_view field, const nlohmann::json& array,
                               std::size_t i) const;

  [[nodiscard]] const nlohmann::json& value() const { return value_; }
  [[nodiscard]] std::string pathOf(std::string_view field) const;

 private:
  [[noreturn]] void fail(std::string_view field, std::string_view expected) const;
  [[nodiscard]] const nlohmann::json* find(std::string_view field) const;

  const nlohmann::json& value_;
  std::string path_;
};

}  // namespace tarvel::bridge
