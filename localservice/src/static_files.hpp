// The built interface's files: safe path resolution, content types, caching, and the entry
// document for the interface's own addresses.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tarvel::ls {

struct StaticFile {
  int status = 404;
  std::string body;
  std::string contentType = "text/plain; charset=utf-8";
  std::string cacheControl = "no-cache";
};

// The content type for a file name's extension; application/octet-stream when unknown.
std::string contentTypeFor(std::string_view fileName);

// True for the addresses the interface draws itself ("/admin", "/desktop-login/…").
bool isInterfacePath(std::string_view path);

class StaticSite {
 public:
  explicit StaticSite(std::filesystem::path root) : root_(std::move(root)) {}

  // path: the request path, already percent-decoded.
  StaticFile get(std::string_view path) const;
  // Only the file at that path: no entry-document fallback.
  StaticFile getFile(std::string_view path) const;

 private:
  StaticFile file(const std::filesystem::path& relative) const;

  std::filesystem::path root_;
};

}  // namespace tarvel::ls
