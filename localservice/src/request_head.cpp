/*
 * Decides from the bytes received so far whether a request head is incomplete, complete, too large
 * or malformed. It keeps no state between calls: each call scans from the first byte again. Size
 * limits are applied before the lines are parsed, and ambiguous framing is refused rather than
 * repaired.
 */
#include "request_head.hpp"

#include <algorithm>
#include <cctype>

namespace tarvel::ls {

namespace {

bool spaceOrTab(char c) { return c == ' ' || c == '\t'; }

bool equalsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && spaceOrTab(s.front())) s.remove_prefix(1);
  while (!s.empty() && spaceOrTab(s.back())) s.remove_suffix(1);
  return s;
}

HeadVerdict verdict(HeadVerdict::Kind kind) {
  HeadVerdict v;
  v.kind = kind;
  return v;
}

}  // namespace

HeadVerdict inspectHead(std::string_view bytes) {
  using Kind = HeadVerdict::Kind;
  const size_t end = bytes.find("\r\n\r\n");
  // Keeps the CRLF of the last header line but not the blank line, so each line in the loop has a
  // '\n' to find.
  const std::string_view head = bytes.substr(0, end == std::string_view::npos ? bytes.size() : end + 2);
  const size_t lines = static_cast<size_t>(std::count(head.begin(), head.end(), '\n'));
  // The limits apply to unfinished heads too; otherwise a client that never sends the blank line
  // could make the buffer grow without end.
  if (end == std::string_view::npos) {
    // The request line is not a header line.
    if (bytes.size() > kMaxHeadBytes || lines > kMaxHeaderLines + 1) return verdict(Kind::TooLarge);
    return verdict(Kind::Incomplete);
  }
  if (end + 4 > kMaxHeadBytes || lines > kMaxHeaderLines + 1) return verdict(Kind::TooLarge);

  HeadVerdict out;
  out.kind = Kind::Complete;
  out.headBytes = end + 4;
  out.lengthMissing = true;
  std::string_view method;
  size_t start = 0;
  bool first = true;
  while (start < head.size()) {
    const size_t eol = head.find('\n', start);
    // A bare CR or LF ends a line for some readers and not for others.
    if (eol == 0 || head[eol - 1] != '\r') return verdict(Kind::Malformed);
    const std::string_view line = head.substr(start, eol - 1 - start);
    start = eol + 1;
    if (line.find('\r') != std::string_view::npos) return verdict(Kind::Malformed);
    if (first) {
      first = false;
      method = line.substr(0, line.find(' '));
      // An empty first line, or one starting with a space, has no method.
      if (method.empty()) return verdict(Kind::Malformed);
      continue;
    }
    // A folded line continues the previous header for some readers.
    if (line.empty() || spaceOrTab(line.front())) return verdict(Kind::Malformed);
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return verdict(Kind::Malformed);
    const std::string_view name = line.substr(0, colon);
    // Refuses "Content-Length : 5", where readers may disagree on whether the header counts.
    if (std::any_of(name.begin(), name.end(), spaceOrTab)) return verdict(Kind::Malformed);
    const std::string_view value = trimmed(line.substr(colon + 1));
    // Lengths are all this service reads a body by; a coding is for proxies to undo.
    if (equalsNoCase(name, "Transfer-Encoding")) return verdict(Kind::Malformed);
    if (equalsNoCase(name, "Content-Length")) {
      // lengthMissing doubles as the "not seen yet" mark, so a second Content-Length is refused
      // even with the same value. At most 18 digits keeps the number below the 64-bit limit, so
      // stoull cannot overflow.
      if (!out.lengthMissing || value.empty() || value.size() > 18 ||
          !std::all_of(value.begin(), value.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        return verdict(Kind::Malformed);
      }
      out.lengthMissing = false;
      out.bodyBytes = std::stoull(std::string(value));
    }
  }
  const bool bodiless = method == "GET" || method == "HEAD" || method == "OPTIONS";
  // "Content-Length: 0" is still accepted on these methods; the names are matched in exact case.
  if (bodiless && out.bodyBytes > 0) return verdict(Kind::Malformed);
  return out;
}

}  // namespace tarvel::ls
