/*
 * Turns request input into checked values: two body readers hand a top-level field to a temporary
 * BodyReader, and the text helpers judge strings without keeping state. normalisedAddress chains
 * them: trim, refuse malformed or hidden text, compose, then test the address shape on the
 * composed result, so the size limits apply to what is returned.
 */
#include "validation.hpp"

#include "body_reader.hpp"

#include <algorithm>

#include "text_rules.hpp"

namespace tarvel::ls {

std::string requireString(const json& body, const char* key, const std::string& missingMessage) {
  return BodyReader(body).text(key, missingMessage);
}

std::optional<std::string> optionalString(const json& body, const char* key,
                                          const std::string& wrongTypeMessage) {
  return BodyReader(body).optionalText(key, wrongTypeMessage);
}

std::string trim(std::string_view text) {
  auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return std::string(text);
}

bool looksLikeEmail(std::string_view address) {
  if (address.size() > 254) return false;
  auto at = address.find('@');
  if (at == std::string_view::npos || at == 0 || address.find('@', at + 1) != std::string_view::npos)
    return false;
  auto local = address.substr(0, at);
  auto domain = address.substr(at + 1);
  if (local.size() > 64) return false;
  // The parameter is unsigned so that bytes from 0x80 up pass and non-ASCII addresses are
  // possible; as negative chars they would fall under the 0x20 test.
  auto badChar = [](unsigned char c) { return c <= 0x20 || c == 0x7f || c == '<' || c == '>' || c == ',' || c == ';' || c == '"' || c == '\\' || c == '(' || c == ')' || c == '[' || c == ']'; };
  if (std::any_of(address.begin(), address.end(), badChar)) return false;
  // The domain needs a dot between non-empty labels: "a@b" and "a@b." are refused.
  if (domain.find('.') == std::string_view::npos) return false;
  size_t start = 0;
  // `<=` gives a trailing dot its empty last label: for "b.nl." start reaches 5, the size, and the
  // label is refused. Without that dot, start ends one past the size.
  while (start <= domain.size()) {
    size_t end = domain.find('.', start);
    if (end == std::string_view::npos) end = domain.size();
    auto label = domain.substr(start, end - start);
    if (label.empty() || label.front() == '-' || label.back() == '-') return false;
    start = end + 1;
  }
  return true;
}

bool isPlainText(std::string_view text) { return isValidUtf8(text) && !hasHiddenControls(text); }

std::optional<std::string> normalisedAddress(std::string_view text) {
  std::string address = trim(text);
  if (!isPlainText(address)) return std::nullopt;
  auto out = composed(address);
  if (!out || !looksLikeEmail(*out)) return std::nullopt;
  return out;
}

size_t codePointLength(std::string_view text) {
  size_t count = 0;
  for (unsigned char c : text) {
    // Continuation bytes have the form 10xxxxxx; skipping them counts "é" (C3 A9) as one.
    if ((c & 0xC0) != 0x80) ++count;
  }
  return count;
}

}  // namespace tarvel::ls
