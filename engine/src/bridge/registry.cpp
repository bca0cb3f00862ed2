/*
 * Holds the engine's callable functions and constants by name and runs calls that arrive as JSON
 * text. A call finds its entry, parses the arguments, checks them against the declared shape, runs
 * the function and writes the result as JSON text. Failures along this path, thrown or returned,
 * come back as an error object, so no exception leaves call or callBytes on their account.
 * Registration is different: mistakes there throw. describe turns the same declarations into
 * documentation.
 */
#include "tarvel/bridge/registry.hpp"

#include <atomic>
#include <exception>
#include <new>
#include <stdexcept>

#include "tarvel/bridge/args.hpp"

namespace tarvel::bridge {
namespace {

using nlohmann::json;

std::string resultText(const Result<Json>& result) {
  if (!result) return errorText(result.error());
  // Replace rather than throw if a function ever produced invalid UTF-8.
  return result.value().dump(-1, ' ', false, json::error_handler_t::replace);
}

// Copying and writing JSON recurse; deeper input than any record has would exhaust the stack.
constexpr int kMaxNesting = 256;

// Scans the text without recursion before it is parsed. Depth 256 passes and 257 is refused;
// brackets inside strings are not counted.
bool nestedTooDeeply(std::string_view text) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // Skips the escaped character, so \" does not end the string.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxNesting) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

Result<Json> parseArgs(std::string_view text) {
  // Blank text stands for an empty object, so functions without arguments can be called with no
  // text at all.
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return Json::object();
  if (nestedTooDeeply(text)) {
    return Error{kBadJson, "the arguments are nested deeper than " + std::to_string(kMaxNesting)};
  }
  // With exceptions off, a syntax error gives a discarded value, which the next line tests.
  Json args = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (args.is_discarded()) return Error{kBadJson, "the arguments are not valid JSON"};
  if (!args.is_object()) return Error{kBadArguments, "the arguments must be a JSON object"};
  return args;
}

// Runs `body` and turns anything it throws into an error value.
template <class Body>
std::string guarded(Body&& body) {
  // Writing the result happens inside the try as well, so a failure there also becomes an error
  // text. The specific handlers must stay ahead of std::exception, or their own codes and messages
  // would be lost.
  try {
    return resultText(body());
  } catch (const ArgumentError& e) {
    return errorText({kBadArguments, e.what()});
  } catch (const std::bad_alloc&) {
    return errorText({kInternal, "out of memory"});
  } catch (const std::exception& e) {
    return errorText({kInternal, e.what()});
  } catch (...) {
    return errorText({kInternal, "unknown failure"});
  }
}

// One switch for all registries, off at the start. It is atomic because it may be set while calls
// run on other threads.
std::atomic<bool> answersChecked{false};

}  // namespace

void Registry::checkAnswers(bool on) { answersChecked = on; }

std::string errorText(const Error& error) {
  Json out = {{"error", {{"code", error.code}, {"message", error.message}}}};
  return out.dump(-1, ' ', false, json::error_handler_t::replace);
}

void Registry::insert(std::string name, Entry entry) {
  // Refusing a repeated name keeps a later registration from silently losing to the earlier one,
  // as emplace would leave the first in place.
  if (entries_.contains(name)) throw std::logic_error("function registered twice: " + name);
  entries_.emplace(std::move(name), std::move(entry));
}

void Registry::add(std::string name, Signature signature, JsonFn fn) {
  // Exactly one of the two function slots is filled. call, callBytes and run tell the kinds apart
  // by which one is empty.
  insert(std::move(name), {std::move(signature), std::move(fn), {}});
}

void Registry::addBytes(std::string name, Signature signature, BytesFn fn) {
  insert(std::move(name), {std::move(signature), {}, std::move(fn)});
}

void Registry::addConstant(std::string name, std::string summary, Shape shape, Json value) {
  // Constants are checked on registration whatever checkAnswers says, since their value does not
  // change afterwards.
  shape.checkAnswer(value, name);
  if (constants_.contains(name)) throw std::logic_error("constant declared twice: " + name);
  constants_.emplace(std::move(name),
                     Constant{std::move(summary), std::move(shape), std::move(value)});
}

Result<Json> Registry::run(const std::string& name, const Entry& entry, const Json& args,
                           Bytes bytes) const {
  // Throws ArgumentError on a mismatch, so the function never sees arguments of the wrong shape.
  entry.signature.args.checkArgument(args);
  Result<Json> out = entry.json ? entry.json(args) : entry.bytes(bytes, args);
  if (out && answersChecked) {
    try {
      // Caught here and not left to guarded, which would report the engine's own wrong answer as
      // bad arguments from the caller.
      entry.signature.result.checkAnswer(out.value(), "answer");
    } catch (const ArgumentError& e) {
      return Error{kInternal, name + " answered against its declaration: " + e.what()};
    }
  }
  return out;
}

std::string Registry::call(std::string_view name, std::string_view jsonArgs) const {
  return guarded([&]() -> Result<Json> {
    // The name is looked up before the arguments are parsed, so an unknown function is reported
    // even if its JSON is broken too.
    auto it = entries_.find(name);
    if (it == entries_.end()) {
      return Error{kUnknownFunction, "unknown function: " + std::string(name)};
    }
    if (!it->second.json) {
      return Error{kBadArguments, std::string(name) + " takes bytes: use callBytes"};
    }
    auto args = parseArgs(jsonArgs);
    if (!args) return args.error();
    return run(it->first, it->second, args.value(), {});
  });
}

std::string Registry::callBytes(std::string_view name, Bytes bytes,
                                std::string_view jsonArgs) const {
  return guarded([&]() -> Result<Json> {
    auto it = entries_.find(name);
    if (it == entries_.end()) {
      return Error{kUnknownFunction, "unknown function: " + std::string(name)};
    }
    if (!it->second.bytes) {
      return Error{kBadArguments, std::string(name) + " takes no bytes: use call"};
    }
    auto args = parseArgs(jsonArgs);
    if (!args) return args.error();
    return run(it->first, it->second, args.value(), bytes);
  });
}

std::vector<std::string> Registry::names() const {
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const auto& [name, entry] : entries_) out.push_back(name);
  return out;
}

// Throws for an unknown name instead of returning an error text. The reference points into the
// registry and lives as long as it does.
const Json& Registry::constant(std::string_view name) const {
  auto it = constants_.find(name);
  if (it == constants_.end()) throw std::out_of_range("no constant " + std::string(name));
  return it->second.value;
}

Json Registry::describe() const {
  // Each describe call below adds the named shapes it meets to this object, so it is complete only
  // after both loops and is moved out last.
  Json types = Json::object();
  Json functions = Json::object();
  for (const auto& [name, entry] : entries_) {
    const Signature& s = entry.signature;
    Json f = {{"summary", s.summary},
              {"args", s.args.describe(types)},
              {"result", s.result.describe(types)}};
    if (entry.bytes) f["bytes"] = true;
    functions[name] = std::move(f);
  }
  Json constants = Json::object();
  for (const auto& [name, c] : constants_) {
    constants[name] = {
        {"summary", c.summary}, {"shape", c.shape.describe(types)}, {"value", c.value}};
  }
  return {{"functions", std::move(functions)},
          {"constants", std::move(constants)},
          {"types", std::move(types)}};
}

}  // namespace tarvel::bridge
