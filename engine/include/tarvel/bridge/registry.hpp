#pragma once
// The engine's one entry point: named functions that take JSON (and optionally bytes) and answer
// JSON text. Every failure comes back as {"error":{"code","message"}}; nothing escapes as a crash.

#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tarvel/bridge/shape.hpp"
#include "tarvel/result.hpp"

namespace tarvel::bridge {

using Json = nlohmann::json;
using Bytes = std::span<const std::uint8_t>;
using JsonFn = std::function<Result<Json>(const Json& args)>;
using BytesFn = std::function<Result<Json>(Bytes bytes, const Json& args)>;

// Stable error codes of the bridge itself; functions may add their own.
inline constexpr const char* kBadJson = "bad_json";
inline constexpr const char* kUnknownFunction = "unknown_function";
inline constexpr const char* kBadArguments = "bad_arguments";
inline constexpr const char* kInternal = "internal";

// What a function takes and answers, declared once beside it: the registry checks the arguments
// against `args` before the function runs, and the build writes the interface's types from it.
struct Signature {
  std::string summary;  // one line for the README
  Shape args = object();
  Shape result = any();
};

class Registry {
 public:
  // Registering a name twice is a programming error: throws std::logic_error.
  void add(std::string name, Signature signature, JsonFn fn);
  void addBytes(std::string name, Signature signature, BytesFn fn);
  // A fixed value the interface needs: written into its generated module at build time, never
  // fetched through a call.
  void addConstant(std::string name, std::string summary, Shape shape, Json value);

  // jsonArgs must be a JSON object; an empty text counts as {}.
  [[nodiscard]] std::string call(std::string_view name, std::string_view jsonArgs) const;
  [[nodiscard]] std::string callBytes(std::string_view name, Bytes bytes,
                                      std::string_view jsonArgs) const;

  [[nodiscard]] std::vector<std::string> names() const;
  // The value of a declared constant; throws std::out_of_range for an unknown name.
  [[nodiscard]] const Json& constant(std::string_view name) const;
  // Every function's signature, every constant and the named types they use:
  // {functions: {name: {summary, args, result, bytes?}}, constants: {name: {summary, shape,
  // value}}, types: {name: shape}}.
  [[nodiscard]] Json describe() const;

  // Tests turn this on: every answer is then checked against its declared result, and one that
  // does not match comes back as an "internal" error naming the field.
  static void checkAnswers(bool on);

 private:
  struct Entry {
    Signature signature;
    JsonFn json;
    BytesFn bytes;
  };
  struct Constant {
    std::string summary;
    Shape shape;
    Json value;
  };
  void insert(std::string name, Entry entry);
  Result<Json> run(const std::string& name, const Entry& entry, const Json& args,
                   Bytes bytes) const;
  std::map<std::string, Entry, std::less<>> entries_;
  std::map<std::string, Constant, std::less<>> constants_;
};

// The error value as JSON text.
std::string errorText(const Error& error);

// The registry with every engine function, built once.
const Registry& engineRegistry();

}  // namespace tarvel::bridge
