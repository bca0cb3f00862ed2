/*
 * Builds client ids of the form prefix-ms or prefix-ms-random from parts the caller supplies; no
 * clock or random source is read here. newClientId insists on the full random length before it
 * hands over to makeClientId, which also accepts an empty random part.
 */
#include "tarvel/ids/client_id.hpp"

#include "tarvel/bridge/registry.hpp"

namespace tarvel::ids {

Result<std::string> makeClientId(std::string_view prefix, std::int64_t ms,
                                 std::string_view random) {
  if (prefix.empty()) return Error{bridge::kBadArguments, "prefix must not be empty"};
  if (ms < 0) return Error{bridge::kBadArguments, "ms must not be negative"};
  for (char c : random) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) {
      return Error{bridge::kBadArguments, "random must hold base-36 characters (0-9, a-z) only"};
    }
  }
  std::string id(prefix);
  id += '-';
  id += std::to_string(ms);
  // Without random characters the second dash is left out too: "a" and 5 give "a-5".
  if (!random.empty()) {
    id += '-';
    id += random;
  }
  return id;
}

Result<std::string> newClientId(std::string_view prefix, std::int64_t ms, std::string_view random) {
  if (random.size() != kRandomLength) {
    return Error{bridge::kBadArguments,
                 "random must hold " + std::to_string(kRandomLength) + " base-36 characters"};
  }
  return makeClientId(prefix, ms, random);
}

}  // namespace tarvel::ids
