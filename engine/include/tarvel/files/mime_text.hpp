#pragma once
// The encodings of mail text: transfer encodings of a body and RFC 2047 words in a header.

#include <optional>
#include <string>
#include <string_view>

namespace tarvel::files {

// Base64 with line breaks and blanks between the characters; missing padding is accepted.
// Nothing for any other character or a lone last character.
std::optional<std::string> decodeBase64(std::string_view s);

// Quoted-printable: soft line breaks removed, =XX as the byte; an "=" that starts neither stays as
// it is. `underscoreIsSpace` for the Q encoding of header words.
std::string decodeQuotedPrintable(std::string_view s, bool underscoreIsSpace = false);

// A header value as UTF-8: encoded words decoded in their charset (adjacent words joined without
// the blanks between them, as RFC 2047 says); the rest, and a broken word, as written. Text
// outside the words that is no UTF-8 (raw 8-bit headers) is read in `fallbackCharset`, the
// charset the message declares, when one is given.
std::string decodeHeaderValue(std::string_view raw, std::string_view fallbackCharset);
std::string decodeHeaderValue(std::string_view raw);

}  // namespace tarvel::files
