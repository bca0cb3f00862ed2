/*
 * Carries either a T or an Error in one variant; ok() tells which of value() and error() may be
 * read.
 */
#pragma once
// Errors are values: a function that can fail returns Result<T>, never throws.

#include <string>
#include <utility>
#include <variant>

namespace tarvel {

struct Error {
  std::string code;
  std::string message;

  friend bool operator==(const Error&, const Error&) = default;
};

template <class T>
class Result {
 public:
  // Implicit, so a function can return a plain T or an Error directly.
  Result(T value) : v_(std::move(value)) {}      // NOLINT(google-explicit-constructor)
  Result(Error error) : v_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

  [[nodiscard]] bool ok() const { return std::holds_alternative<T>(v_); }
  explicit operator bool() const { return ok(); }

  // Throws std::bad_variant_access when an Error is held; error() does likewise on success.
  const T& value() const& { return std::get<T>(v_); }
  T& value() & { return std::get<T>(v_); }
  // Moving the value out leaves ok() true.
  T&& value() && { return std::get<T>(std::move(v_)); }
  const Error& error() const { return std::get<Error>(v_); }

 private:
  std::variant<T, Error> v_;
};

}  // namespace tarvel
