// The built interface's files: safe path resolution, content types, caching, the entry document
// for the interface's own addresses, and the compressed forms stored beside the files.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "compression.hpp"

namespace tarvel::ls {

// What the client said about the forms it takes (request headers, "" when absent).
struct FileRequest {
  std::string_view acceptEncoding;
  std::string_view ifNoneMatch;
};

struct StaticFile {
  int status = 404;
  // Encoded as `coding` says. For 304 it is the unchanged answer's body, which is not sent.
  std::string body;
  std::string contentType = "text/plain; charset=utf-8";
  std::string cacheControl = "no-cache";
  Coding coding = Coding::identity;
  std::string etag;     // "" when the answer is no file
  bool varies = false;  // the answer depends on Accept-Encoding
};

// The content type for a file name's extension; application/octet-stream when unknown.
std::string contentTypeFor(std::string_view fileName);

// True for the addresses the interface draws itself ("/admin", "/desktop-login/…").
bool isInterfacePath(std::string_view path);

// True when an If-None-Match header names `etag` (or is "*").
bool etagMatches(std::string_view ifNoneMatch, std::string_view etag);

class StaticSite {
 public:
  explicit StaticSite(std::filesystem::path root) : root_(std::move(root)) {}

  // path: the request path, already percent-decoded.
  StaticFile get(std::string_view path, const FileRequest& request = {}) const;
  // Only the file at that path: no entry-document fallback.
  StaticFile getFile(std::string_view path, const FileRequest& request = {}) const;

 private:
  StaticFile file(const std::filesystem::path& relative, const FileRequest& request) const;

  std::filesystem::path root_;
};

}  // namespace tarvel::ls
