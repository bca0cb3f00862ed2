#pragma once
// The one MIME writer: an outgoing message as the bytes a mail server is given. Date, message id
// and boundaries come in as arguments, so the same input always gives the same bytes.

#include <string>
#include <vector>

#include "tarvel/files/mime.hpp"

namespace tarvel::files {

struct OutgoingFile {
  std::string filename;
  std::string mimeType;  // "" → application/octet-stream
  std::string content;   // the bytes
  std::string contentId; // "" when none
  bool isInline = false;
};

struct OutgoingMessage {
  MailAddress from;
  std::vector<MailAddress> to, cc;  // Bcc is never written: it only goes to the envelope
  std::string subject;
  std::string text, html;           // either may be empty
  std::string date;                 // RFC 5322 form, "Tue, 01 Dec 2026 09:00:00 +0000"
  std::string messageId;            // without angle brackets
  std::string inReplyTo;            // without angle brackets; "" when none
  std::vector<std::string> references;
  std::vector<OutgoingFile> files;
  std::string boundary;             // a random token; parts add their own suffix
};

// CRLF line ends, UTF-8 text in base64, non-ASCII header text as encoded words, file names also
// as RFC 2231 parameters. Line breaks in header values are dropped, so no value can add a header.
std::string writeMessage(const OutgoingMessage& m);

}  // namespace tarvel::files
