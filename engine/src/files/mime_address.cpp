// Address fields and message-id lists of mail headers, read from the raw field so that a comma
// inside an encoded or quoted name never splits an entry.
#include <algorithm>

#include "tarvel/files/charset.hpp"
#include "tarvel/files/mime.hpp"
#include "tarvel/files/mime_text.hpp"

namespace tarvel::files {
namespace {

// Unlike the blanks inside a line, line breaks are trimmed here too.
std::string trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return std::string(s);
}

// One entry: "Name <addr>", "addr (Comment)" or "addr".
std::optional<MailAddress> readEntry(std::string_view entry, std::string_view charset) {
  // `name` collects quoted and unquoted text before the address, `email` what stands between angle
  // brackets and `comment` what stands in parentheses. Which of them count is settled after the
  // loop.
  std::string name, email, comment;
  bool quoted = false, inAngle = false, sawAngle = false;
  int depth = 0;
  std::string plain;  // outside quotes, angles and comments
  for (std::size_t i = 0; i < entry.size(); ++i) {
    const char c = entry[i];
    if (quoted) {
      // A backslash takes the next character literally, so an escaped quote does not end the name.
      if (c == '\\' && i + 1 < entry.size()) {
        name += entry[++i];
      } else if (c == '"') {
        quoted = false;
      } else {
        name += c;
      }
    } else if (depth > 0) {
      // Parentheses nest, and the outermost pair is left out: "(a (b) c)" gives the comment "a (b)
      // c".
      if (c == '(') ++depth;
      if (c == ')') --depth;
      if (depth > 0) comment += c;
    } else if (inAngle) {
      if (c == '>') inAngle = false;
      else email += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == '(') {
      depth = 1;
    } else if (c == '<') {
      inAngle = sawAngle = true;
    } else if (sawAngle) {
      continue;  // text after the address
    } else {
      name += c;
      plain += c;
    }
  }
  if (!sawAngle) {
    email = trim(plain);
    name = comment;
  }
  email = trim(email);
  // An entry without "@" or with a space inside the address is no address, and the caller leaves
  // it out.
  if (email.find('@') == std::string::npos || email.find(' ') != std::string::npos)
    return std::nullopt;
  // Encoded words are decoded only now, after the syntax has been read, so a decoded "<" or quote
  // cannot change the split. The second trim removes blanks that come out of the decoding.
  return MailAddress{validUtf8(email), trim(decodeHeaderValue(trim(name), charset))};
}

}  // namespace

// Splits at commas and semicolons outside quotes, comments and angle brackets. In `"Vries, de"
// <a@x>, b@x` the first comma is quoted, so two entries remain.
std::vector<MailAddress> readAddressList(std::string_view raw, std::string_view charset) {
  std::vector<MailAddress> out;
  std::size_t start = 0;
  bool quoted = false, inAngle = false;
  int depth = 0;
  // Reads the entry from `start` up to `end` and moves `start` past the separator. Entries that do
  // not parse are dropped without an error.
  const auto take = [&](std::size_t end) {
    std::string_view entry = raw.substr(start, end - start);
    // "group: a@x, b@x;" — the group's name goes, its members stay.
    if (auto colon = entry.find(':'); colon != std::string_view::npos &&
                                      entry.find('<') > colon && entry.find('"') > colon &&
                                      entry.find('@') > colon)
      entry.remove_prefix(colon + 1);
    if (auto m = readEntry(entry, charset)) out.push_back(std::move(*m));
    start = end + 1;
  };
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (quoted) {
      // Skips the escaped character, so that the split sees the same end of a quoted name as
      // readEntry does.
      if (c == '\\') ++i;
      else if (c == '"') quoted = false;
    } else if (depth > 0) {
      if (c == '(') ++depth;
      if (c == ')') --depth;
    } else if (c == '"') {
      quoted = true;
    } else if (c == '(') {
      depth = 1;
    } else if (c == '<') {
      inAngle = true;
    } else if (c == '>') {
      inAngle = false;
    } else if ((c == ',' || c == ';') && !inAngle) {
      take(i);
    }
  }
  // The last entry has no separator after it. An unclosed quote, comment or angle bracket also
  // ends up here, as one entry with the rest of the field.
  if (start < raw.size()) take(raw.size());
  return out;
}

// Collects the text between each "<" and the next ">", in field order and without removing
// duplicates.
std::vector<std::string> readMessageIds(std::string_view raw) {
  std::vector<std::string> out;
  for (std::size_t at = raw.find('<'); at != std::string_view::npos; at = raw.find('<', at + 1)) {
    const std::size_t end = raw.find('>', at);
    if (end == std::string_view::npos) break;
    std::string id = trim(raw.substr(at + 1, end - at - 1));
    // A second "<" inside means that a bracket was left open, as in "<a <b@x>". That stretch is
    // dropped, and the search goes on after its ">".
    if (!id.empty() && id.find('<') == std::string::npos) out.push_back(validUtf8(id));
    at = end;
  }
  // A field written without angle brackets is one id.
  if (out.empty() && !trim(raw).empty() && trim(raw).find(' ') == std::string::npos)
    out.push_back(validUtf8(trim(raw)));
  return out;
}

}  // namespace tarvel::files
