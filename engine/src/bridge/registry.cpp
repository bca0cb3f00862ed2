#include "tarvel/bridge/registry.hpp"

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

bool nestedTooDeeply(std::string_view text) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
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
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return Json::object();
  if (nestedTooDeeply(text)) {
    return Error{kBadJson, "the arguments are nested deeper than " + std::to_string(kMaxNesting)};
  }
  Json args = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (args.is_discarded()) return Error{kBadJson, "the arguments are not valid JSON"};
  if (!args.is_object()) return Error{kBadArguments, "the arguments must be a JSON object"};
  return args;
}

// Runs `body` and turns anything it throws into an error value.
template <class Body>
std::string guarded(Body&& body) {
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

}  // namespace

std::string errorText(const Error& error) {
  Json out = {{"error", {{"code", error.code}, {"message", error.message}}}};
  return out.dump(-1, ' ', false, json::error_handler_t::replace);
}

void Registry::insert(std::string name, Entry entry) {
  if (entries_.contains(name)) throw std::logic_error("function registered twice: " + name);
  entries_.emplace(std::move(name), std::move(entry));
}

void Registry::add(std::string name, JsonFn fn) { insert(std::move(name), {std::move(fn), {}}); }

void Registry::addBytes(std::string name, BytesFn fn) {
  insert(std::move(name), {{}, std::move(fn)});
}

std::string Registry::call(std::string_view name, std::string_view jsonArgs) const {
  return guarded([&]() -> Result<Json> {
    auto it = entries_.find(name);
    if (it == entries_.end()) {
      return Error{kUnknownFunction, "unknown function: " + std::string(name)};
    }
    if (!it->second.json) {
      return Error{kBadArguments, std::string(name) + " takes bytes: use callBytes"};
    }
    auto args = parseArgs(jsonArgs);
    if (!args) return args.error();
    return it->second.json(args.value());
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
    return it->second.bytes(bytes, args.value());
  });
}

std::vector<std::string> Registry::names() const {
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const auto& [name, entry] : entries_) out.push_back(name);
  return out;
}

}  // namespace tarvel::bridge
