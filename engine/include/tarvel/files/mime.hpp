#pragma once
// The e-mail file reader (.eml, message/rfc822): headers, bodies and attachments of a MIME text.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tarvel/files/inflate.hpp"
#include "tarvel/result.hpp"

namespace tarvel::files {

struct EmlAttachment {
  std::string filename;
  std::string mimeType;    // without parameters, lower case
  std::uint64_t size = 0;  // of the encoded body, as the file holds it
};

struct EmlMessage {
  std::string subject, from, to, cc, date;  // "" when absent
  std::optional<std::string> html;          // the first text/html part
  std::optional<std::string> text;          // the first text/plain part, else the whole body
  std::vector<EmlAttachment> attachments;
};

// All text comes out as UTF-8, read in the charset each part declares. Errors: outlook_msg (an
// Outlook .msg file, which is no MIME text), too_deep and too_many_parts (nesting past
// kMaxMimeDepth, more than kMaxMimeParts parts), too_large (file).
Result<EmlMessage> readEml(ByteView file);

}  // namespace tarvel::files
