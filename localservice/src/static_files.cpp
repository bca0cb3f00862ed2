#include "static_files.hpp"

#include <array>
#include <fstream>
#include <iterator>
#include <utility>

namespace tarvel::ls {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kTypes = {{
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".json", "application/json; charset=utf-8"},
    {".wasm", "application/wasm"},
    {".png", "image/png"},
    {".ico", "image/x-icon"},
    {".svg", "image/svg+xml"},
    {".woff", "font/woff"},
    {".woff2", "font/woff2"},
    {".ttf", "font/ttf"},
    {".webmanifest", "application/manifest+json"},
    {".map", "application/json; charset=utf-8"},
    {".txt", "text/plain; charset=utf-8"},
    {".jpg", "image/jpeg"},
}};

constexpr std::array<std::string_view, 5> kInterfacePaths = {"/desktop-login", "/admin",
                                                             "/aikosten", "/signup", "/register"};

StaticFile notFound() { return StaticFile{404, "Niet gevonden", "text/plain; charset=utf-8", "no-cache"}; }

}  // namespace

std::string contentTypeFor(std::string_view fileName) {
  auto dot = fileName.rfind('.');
  if (dot != std::string_view::npos) {
    auto ext = fileName.substr(dot);
    for (const auto& [known, type] : kTypes) {
      if (ext == known) return std::string(type);
    }
  }
  return "application/octet-stream";
}

bool isInterfacePath(std::string_view path) {
  for (auto base : kInterfacePaths) {
    if (path == base || (path.size() > base.size() && path.substr(0, base.size()) == base &&
                         path[base.size()] == '/'))
      return true;
  }
  return false;
}

namespace {

// The request path as a path inside the root; false for anything that could leave it.
bool safeRelative(std::string_view path, std::filesystem::path& relative) {
  if (path.empty() || path[0] != '/') return false;
  // Refuse anything that could leave the root: ".." segments (also when they arrived
  // percent-encoded), backslashes and NUL bytes. Empty segments ("//") are refused too, so one
  // file has one address.
  size_t start = 1;
  while (start < path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    auto segment = path.substr(start, end - start);
    if (segment == ".." || segment == "." ||
        segment.find_first_of(std::string_view("\\\0", 2)) != std::string_view::npos)
      return false;
    if (segment.empty()) {
      if (end != path.size()) return false;
    } else {
      relative /= std::string(segment);
    }
    start = end + 1;
  }

  return true;
}

}  // namespace

StaticFile StaticSite::get(std::string_view path) const {
  std::filesystem::path relative;
  if (!safeRelative(path, relative)) return StaticFile{400, "Ongeldig pad"};
  if (relative.empty() || isInterfacePath(path)) return file("index.html");
  StaticFile found = file(relative);
  if (found.status == 200 && path.rfind("/assets/", 0) == 0) {
    // Build output under /assets/ carries a content hash in its name.
    found.cacheControl = "public, max-age=31536000, immutable";
  }
  return found;
}

StaticFile StaticSite::getFile(std::string_view path) const {
  std::filesystem::path relative;
  if (!safeRelative(path, relative)) return StaticFile{400, "Ongeldig pad"};
  if (relative.empty()) return notFound();
  return file(relative);
}

StaticFile StaticSite::file(const std::filesystem::path& relative) const {
  if (root_.empty()) return notFound();
  std::filesystem::path full = root_ / relative;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(full, ec)) return notFound();
  std::ifstream in(full, std::ios::binary);
  if (!in) return notFound();
  StaticFile out;
  out.status = 200;
  out.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  out.contentType = contentTypeFor(relative.filename().string());
  out.cacheControl = "no-cache";
  return out;
}

}  // namespace tarvel::ls
