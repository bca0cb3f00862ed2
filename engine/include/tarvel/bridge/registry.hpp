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

class Registry {
 public:
  // Registering a name twice is a programming error: throws std::logic_error.
  void add(std::string name, JsonFn fn);
  void addBytes(std::string name, BytesFn fn);

  // jsonArgs must be a JSON object; an empty text counts as {}.
  [[nodiscard]] std::string call(std::string_view name, std::string_view jsonArgs) const;
  [[nodiscard]] std::string callBytes(std::string_view name, Bytes bytes,
                                      std::string_view jsonArgs) const;

  [[nodiscard]] std::vector<std::string> names() const;

 private:
  struct Entry {
    JsonFn json;
    BytesFn bytes;
  };
  void insert(std::string name, Entry entry);
  std::map<std::string, Entry, std::less<>> entries_;
};

// The error value as JSON text.
std::string errorText(const Error& error);

// The registry with every engine function, built once.
const Registry& engineRegistry();

}  // namespace tarvel::bridge
