/*
 * Turns a request path into a file below a root directory and answers with its bytes, type,
 * caching rules and entity tag. get() and getFile() first pass the path through safeRelative();
 * file() then does the disk work: it looks for stored compressed forms, else may compress on the
 * spot, and tags the answer once the coding is settled. get() adds the entry document for
 * interface addresses and a long lifetime for assets, getFile() neither. No file data is kept
 * between calls, so a changed file shows at the next request.
 */
#include "static_files.hpp"

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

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

// The forms the build stores beside a file (scripts/build-web.sh), in order of preference.
struct StoredForm {
  Coding coding;
  std::string_view suffix;
};
constexpr std::array<StoredForm, 2> kStoredForms = {{{Coding::br, ".br"}, {Coding::gzip, ".gz"}}};
constexpr std::array<Coding, 2> kLiveCodings = {Coding::br, Coding::gzip};

std::string_view storedSuffix(Coding coding) {
  for (const auto& form : kStoredForms)
    if (form.coding == coding) return form.suffix;
  return {};
}

bool readWhole(const std::filesystem::path& file, std::string& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// A stored form older than its file is left from an earlier build and would serve stale bytes.
bool storedFormUsable(const std::filesystem::path& form, std::filesystem::file_time_type original) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(form, ec)) return false;
  auto written = std::filesystem::last_write_time(form, ec);
  return !ec && written >= original;
}

// Strong validator per file version and coding: each encoded form is a different representation.
std::string etagFor(uintmax_t size, std::filesystem::file_time_type written, Coding coding) {
  // Size and write time are printed in hex, so 4096 bytes start the tag as 1000. The quotes are
  // part of the tag, because etagMatches() compares it with the quoted text in the header.
  char text[80];
  std::snprintf(text, sizeof text, "\"%jx-%llx%s%s\"", size,
                static_cast<unsigned long long>(written.time_since_epoch().count()),
                coding == Coding::identity ? "" : "-", std::string(codingName(coding)).c_str());
  return text;
}

std::string_view trimSpaces(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string contentTypeFor(std::string_view fileName) {
  // The last dot decides, so app.js.map is JSON and not a script. The comparison is
  // case-sensitive: photo.PNG falls through to the default.
  auto dot = fileName.rfind('.');
  if (dot != std::string_view::npos) {
    auto ext = fileName.substr(dot);
    for (const auto& [known, type] : kTypes) {
      if (ext == known) return std::string(type);
    }
  }
  return "application/octet-stream";
}

bool etagMatches(std::string_view ifNoneMatch, std::string_view etag) {
  // Without this, an answer that has no tag would match a header of *.
  if (etag.empty()) return false;
  while (!ifNoneMatch.empty()) {
    size_t end = ifNoneMatch.find(',');
    std::string_view candidate = trimSpaces(ifNoneMatch.substr(0, end));
    ifNoneMatch = end == std::string_view::npos ? std::string_view() : ifNoneMatch.substr(end + 1);
    // If-None-Match compares weakly: a W/ prefix does not matter.
    if (candidate.substr(0, 2) == "W/") candidate.remove_prefix(2);
    if (candidate == "*" || candidate == etag) return true;
  }
  return false;
}

bool isInterfacePath(std::string_view path) {
  for (auto base : kInterfacePaths) {
    // The character after the base must be a slash: /admin/users matches, /administrator does not.
    if (path == base || (path.size() > base.size() && path.substr(0, base.size()) == base &&
                         path[base.size()] == '/'))
      return true;
  }
  return false;
}

namespace {

// The request path as a path inside the root; false for anything that could leave it.
bool safeRelative(std::string_view path, std::filesystem::path& relative) {
  // relative must come in empty, as segments are appended to it; after a false return it may hold
  // part of the path. /a/b gives a/b, /a/ gives a, and / leaves it empty, which the callers treat
  // separately.
  if (path.empty() || path[0] != '/') return false;
  // Refuse anything that could leave the root: ".." segments (also when they arrived
  // percent-encoded), backslashes and NUL bytes. Empty segments ("//") are refused too, so one
  // file has one address.
  size_t start = 1;
  while (start < path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    auto segment = path.substr(start, end - start);
    // The view needs its explicit length of 2: built from the plain literal it would end at the
    // NUL and look for the backslash only.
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

StaticFile StaticSite::get(std::string_view path, const FileRequest& request) const {
  std::filesystem::path relative;
  if (!safeRelative(path, relative)) return StaticFile{400, "Ongeldig pad"};
  // The entry document keeps the no-cache that file() sets, so browsers ask again and pick up a
  // new build.
  if (relative.empty() || isInterfacePath(path)) return file("index.html", request);
  StaticFile found = file(relative, request);
  // A 304 needs the long lifetime as much as a 200, since it refreshes the headers the client has
  // stored. A 404 stays no-cache, so a file added later is found.
  if ((found.status == 200 || found.status == 304) && path.rfind("/assets/", 0) == 0) {
    // Build output under /assets/ carries a content hash in its name.
    found.cacheControl = "public, max-age=31536000, immutable";
  }
  return found;
}

StaticFile StaticSite::getFile(std::string_view path, const FileRequest& request) const {
  std::filesystem::path relative;
  if (!safeRelative(path, relative)) return StaticFile{400, "Ongeldig pad"};
  if (relative.empty()) return notFound();
  return file(relative, request);
}

StaticFile StaticSite::file(const std::filesystem::path& relative,
                            const FileRequest& request) const {
  // With an empty root the path would resolve against the working directory.
  if (root_.empty()) return notFound();
  const std::filesystem::path full = root_ / relative;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(full, ec)) return notFound();
  const uintmax_t size = std::filesystem::file_size(full, ec);
  if (ec) return notFound();
  const auto written = std::filesystem::last_write_time(full, ec);
  if (ec) return notFound();

  StaticFile out;
  out.status = 200;
  out.contentType = contentTypeFor(relative.filename().string());
  out.cacheControl = "no-cache";

  std::vector<Coding> stored;
  for (const auto& form : kStoredForms) {
    if (storedFormUsable(std::filesystem::path(full) += std::string(form.suffix), written))
      stored.push_back(form.coding);
  }
  // Files the build did not compress (another web root, a development build) are compressed
  // quickly per request instead.
  const bool live = stored.empty() && worthCompressing(out.contentType, size);
  // Set even when the plain form is chosen, since another client can get a compressed one from the
  // same address and a shared cache must keep them apart.
  out.varies = !stored.empty() || live;
  const Coding chosen =
      !out.varies ? Coding::identity
                  : chooseCoding(request.acceptEncoding,
                                 live ? std::span<const Coding>(kLiveCodings) : stored);

  // If the stored form cannot be read after all, the else branch sends the plain file; live is
  // false there, so nothing is packed and coding stays identity.
  if (chosen != Coding::identity && !live &&
      readWhole(std::filesystem::path(full) += std::string(storedSuffix(chosen)), out.body)) {
    out.coding = chosen;
  } else {
    if (!readWhole(full, out.body)) return notFound();
    if (live && chosen != Coding::identity) {
      if (auto packed = compressFast(out.body, chosen)) {
        out.body = std::move(*packed);
        out.coding = chosen;
      }
    }
  }
  // Comes last because out.coding is only now final: a failed read or compression leaves it at
  // identity. Size and time are the original file's, whichever form is sent.
  out.etag = etagFor(size, written, out.coding);
  if (etagMatches(request.ifNoneMatch, out.etag)) out.status = 304;
  return out;
}

}  // namespace tarvel::ls
