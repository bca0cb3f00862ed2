/*
 * Builds a complete mail message as one string. Small helpers turn each value into a header-ready
 * form, textPart and filePart produce entities with their own headers, and multipart wraps such
 * entities in a boundary. writeMessage writes the address and subject fields first and then nests
 * the body from the inside out: alternative, related, mixed. Bodies are sent as base64, so lines
 * stay short and no boundary can occur inside them.
 */
#include "tarvel/files/mime_writer.hpp"

#include <algorithm>
#include <cctype>

namespace tarvel::files {
namespace {

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each three bytes become four characters. "Ma" fills the missing third byte with 0, giving the
// values 19, 22 and 4 and then a "=", so "TWE=".
std::string base64(std::string_view in) {
  std::string out;
  out.reserve((in.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < in.size(); i += 3) {
    const auto b = [&](std::size_t k) {
      return k < in.size() ? static_cast<unsigned char>(in[k]) : 0u;
    };
    const unsigned v = (b(i) << 16) | (b(i + 1) << 8) | b(i + 2);
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += i + 1 < in.size() ? kBase64[(v >> 6) & 63] : '=';
    out += i + 2 < in.size() ? kBase64[v & 63] : '=';
  }
  return out;
}

// Base64 in lines of 76 characters, as bodies carry it.
std::string base64Lines(std::string_view in) {
  const std::string all = base64(in);
  std::string out;
  // 76 is a multiple of four, so each line but the last holds 57 whole bytes. Empty input gives no
  // line at all.
  for (std::size_t i = 0; i < all.size(); i += 76) out += all.substr(i, 76) + "\r\n";
  return out;
}

// No line breaks or other control characters in a header value.
std::string oneLine(std::string_view s) {
  std::string out;
  for (char c : s) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? ' ' : c;
  return out;
}

bool ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Encoded words of at most 75 characters, never splitting a UTF-8 sequence.
std::string encodedWords(std::string_view s) {
  std::string out;
  std::size_t i = 0;
  while (i < s.size()) {
    // 45 bytes make 60 base64 characters, and with the 12 of "=?UTF-8?B?" and "?=" a word is 72
    // long. If the cut falls inside a character, `end` moves back to that character's first byte.
    std::size_t end = std::min(s.size(), i + 45);
    while (end < s.size() && end > i && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
    // Words are folded onto separate lines. A reader drops the blanks between adjacent words, so
    // the text joins up again.
    if (!out.empty()) out += "\r\n ";
    out += "=?UTF-8?B?" + base64(s.substr(i, end - i)) + "?=";
    i = end;
  }
  return out;
}

std::string headerText(std::string_view s) {
  // Control characters go first, so that they do not end up inside an encoded word either.
  std::string line = oneLine(s);
  return ascii(line) ? line : encodedWords(line);
}

std::string address(const MailAddress& a) {
  const std::string email = oneLine(a.email);
  if (a.name.empty()) return email;
  const std::string name = oneLine(a.name);
  // Encoded words stand without quotes, because inside a quoted string they are not decoded.
  if (!ascii(name)) return encodedWords(name) + " <" + email + ">";
  std::string quoted = "\"";
  for (char c : name) {
    // These two characters would end or alter the quoted name; readEntry removes the backslash
    // again.
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\" <" + email + ">";
}

std::string addressList(const std::vector<MailAddress>& list) {
  std::string out;
  // One address per line: the space after the break makes it a folded line of the same field.
  for (const auto& a : list) out += (out.empty() ? "" : ",\r\n ") + address(a);
  return out;
}

// Works on bytes, so "é" in UTF-8 becomes "%C3%A9".
std::string percentEncoded(std::string_view s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '.' || c == '-' || c == '_') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// `name="…"` for readers that know only that, and `name*=` (RFC 2231) for the exact name.
std::string fileParam(const char* key, std::string_view filename) {
  const std::string name = oneLine(filename);
  std::string plain;
  // The replacement affects only the ASCII form. A name with other characters goes out through the
  // encoded forms, where quotes and backslashes need no substitute.
  for (char c : name) plain += (c == '"' || c == '\\') ? '_' : c;
  if (ascii(name)) return std::string(key) + "=\"" + plain + "\"";
  return std::string(key) + "=\"" + encodedWords(name) + "\"; " + key + "*=UTF-8''" +
         percentEncoded(name);
}

// Returns headers, an empty line and a body, so the result can be a part of a multipart or
// directly follow the message's own header.
std::string textPart(const char* type, std::string_view text) {
  return std::string("Content-Type: ") + type + "; charset=UTF-8\r\n" +
         "Content-Transfer-Encoding: base64\r\n\r\n" + base64Lines(text);
}

std::string filePart(const OutgoingFile& f) {
  std::string type = f.mimeType.empty() ? "application/octet-stream" : oneLine(f.mimeType);
  // The file name is given twice, as `name` and as `filename`, for readers that look at only one
  // of the two.
  std::string out = "Content-Type: " + type + "; " + fileParam("name", f.filename) + "\r\n" +
                    "Content-Disposition: " + (f.isInline ? "inline" : "attachment") + "; " +
                    fileParam("filename", f.filename) + "\r\n";
  // The angle brackets are added here, so contentId has to be given without them.
  if (!f.contentId.empty()) out += "Content-ID: <" + oneLine(f.contentId) + ">\r\n";
  return out + "Content-Transfer-Encoding: base64\r\n\r\n" + base64Lines(f.content);
}

// The result begins with its own Content-Type and is an entity itself, which is what allows
// nesting. The line break after each part belongs to the next delimiter.
std::string multipart(const std::string& subtype, const std::string& boundary,
                      const std::vector<std::string>& parts) {
  std::string out = "Content-Type: multipart/" + subtype + "; boundary=\"" + boundary + "\"\r\n\r\n";
  for (const auto& p : parts) out += "--" + boundary + "\r\n" + p + "\r\n";
  return out + "--" + boundary + "--\r\n";
}

}  // namespace

// Ids are passed without angle brackets, and `boundary` is a stem to which each multipart level
// adds its own suffix. Optional fields are left out when empty.
std::string writeMessage(const OutgoingMessage& m) {
  std::string head = "From: " + address(m.from) + "\r\n";
  if (!m.to.empty()) head += "To: " + addressList(m.to) + "\r\n";
  if (!m.cc.empty()) head += "Cc: " + addressList(m.cc) + "\r\n";
  head += "Subject: " + headerText(m.subject) + "\r\n";
  head += "Date: " + oneLine(m.date) + "\r\n";
  head += "Message-ID: <" + oneLine(m.messageId) + ">\r\n";
  if (!m.inReplyTo.empty()) head += "In-Reply-To: <" + oneLine(m.inReplyTo) + ">\r\n";
  if (!m.references.empty()) {
    std::string refs;
    for (const auto& r : m.references) refs += (refs.empty() ? "<" : "\r\n <") + oneLine(r) + ">";
    head += "References: " + refs + "\r\n";
  }
  head += "MIME-Version: 1.0\r\n";

  // Text and HTML as alternatives; pictures the HTML shows beside it; other files after it.
  std::string body;
  if (!m.html.empty() && !m.text.empty()) {
    body = multipart("alternative", m.boundary + "-alt",
                     {textPart("text/plain", m.text), textPart("text/html", m.html)});
  } else if (!m.html.empty()) {
    body = textPart("text/html", m.html);
  } else {
    // Also taken when text and HTML are both empty, so a message always has a body part.
    body = textPart("text/plain", m.text);
  }
  // The body goes first, because a related multipart treats its first part as the root that shows
  // the others.
  std::vector<std::string> inlineParts{body}, fileParts;
  for (const auto& f : m.files) (f.isInline ? inlineParts : fileParts).push_back(filePart(f));
  // With no inline files the list holds just the body, and no related layer is added.
  if (inlineParts.size() > 1) body = multipart("related", m.boundary + "-rel", inlineParts);
  if (!fileParts.empty()) {
    // `body` is the related or alternative entity by now, so the mixed layer encloses everything
    // built so far.
    fileParts.insert(fileParts.begin(), body);
    body = multipart("mixed", m.boundary + "-mix", fileParts);
  }
  // No empty line goes between the two: `body` starts with its Content-Type line, which completes
  // the message's header block.
  return head + body;
}

}  // namespace tarvel::files
