// Reading the fields of a request body. Every failure is an ApiError 400 INVALID_INPUT whose
// Dutch text names the field by its path ("filters.from", "attachments[2].name") and whose body
// carries that path as `field`. A caller may give its own text for a field instead.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api.hpp"

namespace tarvel::ls {

class BodyReader {
 public:
  // The body (an object) or a nested object at `path`.
  explicit BodyReader(const json& object, std::string path = {});

  // Text: required, or absent/null → nothing.
  std::string text(std::string_view key, const std::string& message = {}) const;
  std::optional<std::string> optionalText(std::string_view key,
                                          const std::string& message = {}) const;

  // Whole numbers within [min, max]; a fraction or a number as text is refused.
  std::int64_t integer(std::string_view key, std::int64_t min, std::int64_t max,
                       const std::string& message = {}) const;
  std::optional<std::int64_t> optionalInteger(std::string_view key, std::int64_t min,
                                              std::int64_t max,
                                              const std::string& message = {}) const;

  std::optional<bool> optionalBoolean(std::string_view key, const std::string& message = {}) const;

  // One of the listed values (as text).
  std::string oneOf(std::string_view key, std::initializer_list<std::string_view> allowed,
                    const std::string& message = {}) const;
  std::optional<std::string> optionalOneOf(std::string_view key,
                                           std::initializer_list<std::string_view> allowed,
                                           const std::string& message = {}) const;

  // Nested values: an object, or a list whose items are read one by one.
  BodyReader object(std::string_view key) const;
  std::optional<BodyReader> optionalObject(std::string_view key) const;
  std::vector<BodyReader> objects(std::string_view key, size_t maxItems) const;
  std::vector<std::string> texts(std::string_view key, size_t maxItems) const;

  bool has(std::string_view key) const;
  // "months", "filters.from", "attachments[2]"
  std::string pathOf(std::string_view key) const;

 private:
  // The member, or nothing when absent or null.
  const json* find(std::string_view key) const;
  [[noreturn]] void fail(std::string_view key, const std::string& message,
                         const std::string& fallback) const;

  const json& object_;
  std::string path_;
};

}  // namespace tarvel::ls
