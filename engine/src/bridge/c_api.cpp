// The C entry points the WebAssembly module exports (and native hosts may link).
// Answers are malloc'ed UTF-8 JSON texts that the caller releases with tarvel_free.

#include "tarvel/bridge/c_api.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "tarvel/bridge/registry.hpp"

namespace {

char* release(const std::string& text) {
  char* out = static_cast<char*>(std::malloc(text.size() + 1));
  if (out != nullptr) std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

std::string_view view(const char* s) { return s == nullptr ? std::string_view() : s; }

}  // namespace

extern "C" {

char* tarvel_call(const char* name, const char* jsonArgs) {
  return release(tarvel::bridge::engineRegistry().call(view(name), view(jsonArgs)));
}

char* tarvel_call_bytes(const char* name, const uint8_t* bytes, size_t len, const char* jsonArgs) {
  tarvel::bridge::Bytes data;
  if (bytes != nullptr) data = tarvel::bridge::Bytes(bytes, len);
  return release(tarvel::bridge::engineRegistry().callBytes(view(name), data, view(jsonArgs)));
}

void tarvel_free(char* text) { std::free(text); }
}
