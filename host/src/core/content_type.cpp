/*
 * Maps a path to a content type through the text after the last dot of its file name, falling back
 * to a generic binary type.
 */
#include "core/content_type.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace tarvel::host {

std::string_view content_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 24> kTypes{{
      {"html", "text/html"},           {"htm", "text/html"},
      {"js", "text/javascript"},       {"mjs", "text/javascript"},
      {"css", "text/css"},             {"json", "application/json"},
      {"map", "application/json"},     {"webmanifest", "application/manifest+json"},
      {"wasm", "application/wasm"},    {"svg", "image/svg+xml"},
      {"png", "image/png"},            {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},          {"gif", "image/gif"},
      {"webp", "image/webp"},          {"ico", "image/x-icon"},
      {"woff", "font/woff"},           {"woff2", "font/woff2"},
      {"ttf", "font/ttf"},             {"otf", "font/otf"},
      {"txt", "text/plain"},           {"mp3", "audio/mpeg"},
      {"wav", "audio/wav"},            {"pdf", "application/pdf"},
  }};
  // The folders are cut off first so that a dot in one is not taken for an extension:
  // "/v1.2/readme" leaves "readme", which has no dot and gets the fallback.
  auto slash = path.rfind('/');
  auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  // Copied because the view cannot be changed. "APP.JS" becomes "js"; a name ending in a dot gives
  // an empty extension, which matches no entry.
  std::string ext(name.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const auto& [e, type] : kTypes)
    if (e == ext) return type;
  return "application/octet-stream";
}

}  // namespace tarvel::host
