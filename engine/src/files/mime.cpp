/*
 * Turns the bytes of an .eml file into an EmlMessage. readEml refuses oversized and Outlook files,
 * splits the header block from the body and lets a Reader walk the MIME tree. Reader::entity
 * recurses through multipart bodies, and its leaf step files a part as message text, HTML or
 * attachment. The Reader gathers the message, the running part count and the first declared
 * charset along the way. The top header's fields are decoded after that walk, because raw 8-bit
 * names and subjects may need a charset that only an inner part declares.
 */
#include "tarvel/files/mime.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "file_errors.hpp"
#include "mime_header.hpp"
#include "tarvel/files/charset.hpp"
#include "tarvel/files/limits.hpp"
#include "tarvel/files/mime_text.hpp"

namespace tarvel::files {
namespace {

using detail::Entity;
using Header = std::map<std::string, std::string>;

// Outlook's own format is an OLE compound file, not MIME text.
constexpr unsigned char kOleSignature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// A missing field reads as an empty string, so callers treat absent and empty alike. Names must be
// given in lower case, as readHeader stores them.
std::string field(const Header& h, const std::string& name) {
  auto it = h.find(name);
  return it == h.end() ? std::string() : it->second;
}

// The parts between "--boundary" lines. A part runs to the line break before the next delimiter;
// the closing delimiter ends the list, and a last part without one runs to the end of the body.
// Stops after `most` parts: the caller refuses more, so a flood of delimiters costs no memory.
std::vector<std::string_view> splitParts(std::string_view body, std::string_view boundary,
                                         std::size_t most) {
  const std::string dash = "--" + std::string(boundary);
  std::vector<std::string_view> parts;
  // Unset until the first delimiter, so any preamble before it is never returned as a part.
  std::optional<std::size_t> partStart;
  std::size_t pos = 0;
  while (pos < body.size()) {
    std::size_t nl = body.find('\n', pos);
    const std::size_t lineEnd = nl == std::string_view::npos ? body.size() : nl;
    std::string_view line = body.substr(pos, lineEnd - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.starts_with(dash)) {
      std::string_view rest = line.substr(dash.size());
      const bool closing = rest.starts_with("--");
      if (closing) rest.remove_prefix(2);
      // Only blanks may follow the delimiter. With boundary "x", the line "--x-alt" leaves "-alt"
      // and is ordinary content, so a nested boundary that merely begins with the outer one does
      // not end the outer part.
      if (std::all_of(rest.begin(), rest.end(), [](char c) { return c == ' ' || c == '\t'; })) {
        if (partStart) {
          // The line break before the delimiter belongs to the delimiter.
          std::size_t end = pos;
          if (end > *partStart && body[end - 1] == '\n') --end;
          if (end > *partStart && body[end - 1] == '\r') --end;
          parts.push_back(body.substr(*partStart, std::max(end, *partStart) - *partStart));
        }
        if (closing || parts.size() >= most) return parts;
        // A delimiter that is the last line without a line break puts the start at the end of the
        // body, and the check after the loop then adds no empty part.
        partStart = nl == std::string_view::npos ? body.size() : nl + 1;
      }
    }
    if (nl == std::string_view::npos) break;
    pos = nl + 1;
  }
  if (partStart && *partStart < body.size()) parts.push_back(body.substr(*partStart));
  return parts;
}

class Reader {
 public:
  // Handles one entity and, for a multipart, each part inside it by recursion. An error at any
  // level is passed straight up and ends the walk; nullopt means that everything below was read.
  std::optional<Error> entity(const Header& header, std::string_view body, int depth) {
    if (depth > kMaxMimeDepth) {
      return Error{"too_deep", "Dit e-mailbestand is dieper genest dan " +
                                   std::to_string(kMaxMimeDepth) + " lagen en wordt niet getoond."};
    }
    const auto type = detail::readStructured(field(header, "content-type"));
    // An entity that declares no type counts as plain text. A multipart without a boundary cannot
    // be split and goes on to leaf as a whole.
    const std::string mimeType = type.value.empty() ? "text/plain" : type.value;
    const std::string boundary = type.params.contains("boundary") ? type.params.at("boundary") : "";
    if (mimeType.starts_with("multipart/") && !boundary.empty()) {
      // One part more than the limit is requested, so that an excess shows up in the count below
      // instead of being cut off silently.
      for (std::string_view part : splitParts(body, boundary, kMaxMimeParts + 1)) {
        // The count belongs to the Reader and not to this call, so the limit covers the whole
        // message with all its nested multiparts.
        if (++parts_ > kMaxMimeParts) {
          return Error{"too_many_parts", "Dit e-mailbestand heeft meer dan " +
                                             std::to_string(kMaxMimeParts) +
                                             " delen en wordt niet getoond."};
        }
        auto inner = detail::splitEntity(part);
        // A part without an empty line has no header and body to tell apart and is skipped, though
        // it has already been counted.
        if (!inner) continue;
        if (auto e = entity(detail::readHeader(inner->header), inner->body, depth + 1)) return e;
      }
      return std::nullopt;
    }
    leaf(header, type, mimeType, body);
    return std::nullopt;
  }

  EmlMessage message;

 private:
  // Decides what a single part becomes. A part that is neither an attachment nor the first HTML or
  // plain text leaves nothing in the message.
  void leaf(const Header& header, const detail::Structured& type, const std::string& mimeType,
            std::string_view body) {
    const auto disposition = detail::readStructured(field(header, "content-disposition"));
    // The disposition's filename goes before the content type's name. param() also decodes encoded
    // words and split parameters, which a direct look into params would not.
    std::string filename = disposition.param("filename");
    if (filename.empty()) filename = type.param("name");
    if (mimeType.starts_with("text/") && charset.empty() && type.params.contains("charset"))
      charset = type.params.at("charset");
    // A forwarded message or a part without a name that is no text is a file all the same.
    if (filename.empty() && mimeType == "message/rfc822") filename = "bericht.eml";
    // A multipart that could not be split gets no made-up name, so it does not turn into an
    // attachment and readEml can still show the raw body.
    if (filename.empty() && !mimeType.starts_with("text/") && !mimeType.starts_with("multipart/"))
      filename = "bijlage";
    // Text needs both a name and an attachment disposition to become a file: a named text/plain
    // part marked inline can still be the message text. Other types need only the name, which they
    // have mostly been given by now.
    const bool attachment =
        !filename.empty() && (disposition.value.find("attachment") != std::string::npos ||
                              !mimeType.starts_with("text/"));
    if (attachment) {
      EmlAttachment a{std::move(filename), validUtf8(mimeType), body.size(), decodedBytes(header, body),
                      contentId(field(header, "content-id")), false};
      // A content id lets HTML refer to the part, so such a part counts as inline unless its
      // disposition is exactly "attachment".
      a.isInline = !a.contentId.empty() && disposition.value != "attachment";
      message.attachments.push_back(std::move(a));
    } else if (mimeType == "text/html" && !message.html) {
      message.html = decodedText(header, type, body);
    } else if (mimeType == "text/plain" && !message.text) {
      message.text = decodedText(header, type, body);
    }
  }

  // Strips the angle brackets and spaces around the id, so "<img1@x>" becomes "img1@x".
  static std::string contentId(std::string_view raw) {
    while (!raw.empty() && (raw.front() == ' ' || raw.front() == '<')) raw.remove_prefix(1);
    while (!raw.empty() && (raw.back() == ' ' || raw.back() == '>')) raw.remove_suffix(1);
    return validUtf8(raw);
  }

  static std::string decodedBytes(const Header& header, std::string_view body) {
    const auto encoding = detail::readStructured(field(header, "content-transfer-encoding")).value;
    if (encoding == "base64") {
      auto bytes = decodeBase64(body);
      // Base64 that does not decode is kept as it stands, so the attachment still has content.
      return bytes ? *bytes : std::string(body);
    }
    if (encoding == "quoted-printable") return decodeQuotedPrintable(body);
    // Any other encoding, named or absent, leaves the bytes unchanged.
    return std::string(body);
  }

  // Undoes the transfer encoding first and converts the charset second, since the charset
  // describes the decoded bytes. Without a declared charset the text is read as UTF-8.
  static std::string decodedText(const Header& header, const detail::Structured& type,
                                 std::string_view body) {
    const auto encoding = detail::readStructured(field(header, "content-transfer-encoding")).value;
    std::string charset = type.params.contains("charset") ? type.params.at("charset") : "utf-8";
    if (encoding == "base64") {
      auto bytes = decodeBase64(body);
      if (!bytes) return validUtf8(body);
      return toUtf8(*bytes, charset);
    }
    if (encoding == "quoted-printable") return toUtf8(decodeQuotedPrintable(body), charset);
    return toUtf8(body, charset);
  }

  std::size_t parts_ = 0;

 public:
  // The charset the message declares for its text: raw 8-bit headers are read in it.
  std::string charset;
};

}  // namespace

Result<EmlMessage> readEml(ByteView file) {
  if (file.size() > kMaxFileBytes) return detail::fileTooLarge();
  // The size is compared first, so that memcmp never reads past the end of a short file.
  if (file.size() >= sizeof kOleSignature &&
      std::memcmp(file.data(), kOleSignature, sizeof kOleSignature) == 0) {
    return Error{"outlook_msg",
                 "Dit is een Outlook-bericht (.msg) in het eigen formaat van Outlook, dat de "
                 "ingebouwde lezer niet leest. Open het in Outlook of download het bestand."};
  }
  const std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
  Reader reader;
  const auto entity = detail::splitEntity(text);
  // Without an empty line there is no header block, and the whole file is shown as text.
  if (!entity) {
    reader.message.text = validUtf8(text);
    return std::move(reader.message);
  }
  const Header header = detail::readHeader(entity->header);
  const auto top = detail::readStructured(field(header, "content-type"));
  // Set before the walk: leaf fills the charset only while it is empty, so the top header's
  // declaration takes precedence over those of the parts.
  if (top.params.contains("charset")) reader.charset = top.params.at("charset");
  if (auto error = reader.entity(header, entity->body, 0)) return *error;
  EmlMessage& m = reader.message;
  const std::string& cs = reader.charset;
  m.subject = decodeHeaderValue(field(header, "subject"), cs);
  m.from = decodeHeaderValue(field(header, "from"), cs);
  m.to = decodeHeaderValue(field(header, "to"), cs);
  m.cc = decodeHeaderValue(field(header, "cc"), cs);
  m.date = decodeHeaderValue(field(header, "date"), cs);
  // The id fields stay undecoded and keep their angle brackets, the form that readMessageIds takes
  // apart.
  m.messageId = validUtf8(field(header, "message-id"));
  m.inReplyTo = validUtf8(field(header, "in-reply-to"));
  m.references = validUtf8(field(header, "references"));
  // The lists are read from the raw field and not from the decoded m.from, where a comma out of an
  // encoded name would look like a separator.
  m.fromList = readAddressList(field(header, "from"), cs);
  m.toList = readAddressList(field(header, "to"), cs);
  m.ccList = readAddressList(field(header, "cc"), cs);
  // When the walk produced nothing to show, the raw body stands in as text.
  if (!m.html && !m.text && m.attachments.empty()) m.text = validUtf8(entity->body);
  return std::move(m);
}

}  // namespace tarvel::files
