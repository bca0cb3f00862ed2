#pragma once
// The e-mail file reader (.eml, message/rfc822): headers, bodies and attachments of a MIME text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarvel/files/inflate.hpp"
#include "tarvel/result.hpp"

namespace tarvel::files {

struct EmlAttachment {
  std::string filename;
  std::string mimeType;    // without parameters, lower case
  std::uint64_t size = 0;  // of the encoded body, as the file holds it
  std::string content;     // the decoded bytes
  std::string contentId;   // without the angle brackets; "" when absent
  bool isInline = false;   // shown in the body (Content-Disposition inline with a Content-ID)
};

struct MailAddress {
  std::string email;
  std::string name;  // "" when absent
};

struct EmlMessage {
  std::string subject, from, to, cc, date;  // "" when absent
  std::optional<std::string> html;          // the first text/html part
  std::optional<std::string> text;          // the first text/plain part, else the whole body
  std::vector<EmlAttachment> attachments;
  // Threading fields as written; "" when absent.
  std::string messageId, inReplyTo, references;
  std::vector<MailAddress> fromList, toList, ccList;
};

// All text comes out as UTF-8, read in the charset each part declares. Errors: outlook_msg (an
// Outlook .msg file, which is no MIME text), too_deep and too_many_parts (nesting past
// kMaxMimeDepth, more than kMaxMimeParts parts), too_large (file).
Result<EmlMessage> readEml(ByteView file);

// An address field as written ("A <a@x>, \"B, C\" <b@x>, c@x, group: d@x;") as its mailboxes,
// names decoded (raw 8-bit text in `charset`); entries without an "@" are left out.
std::vector<MailAddress> readAddressList(std::string_view raw, std::string_view charset = {});

// The message ids of a References or In-Reply-To field, without angle brackets, in order.
std::vector<std::string> readMessageIds(std::string_view raw);

}  // namespace tarvel::files
