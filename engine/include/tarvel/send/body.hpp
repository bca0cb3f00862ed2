#pragma once
// The bodies a composed mail goes out with: the text as typed (with its inline image markers and
// any quoted part) becomes a text body and an HTML body, with the signature added once.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvel::send {

inline constexpr std::string_view kForwardMarker = "---------- Doorgestuurd bericht ----------";
inline constexpr std::string_view kForwardMarkerEn = "---------- Forwarded message ----------";
inline constexpr std::string_view kHistoryMarker = "---------- Eerdere berichten ----------";

// "![name](cid:id)" as the composer writes it; byte offsets into the text.
struct InlineMarker {
  std::size_t start = 0;
  std::size_t end = 0;
  std::string name;
  std::string contentId;
};
std::vector<InlineMarker> findMarkers(std::string_view text);

// The typed text before the first quote marker (a forward or the earlier messages) and the quoted
// part from that marker on; without a marker everything is intro.
struct Parts {
  std::string intro;
  std::string quoted;
};
Parts splitAtQuote(std::string_view body);

struct SignatureForms {
  std::string text;
  std::string html;
};

struct Bodies {
  std::string text;
  std::string html;
  // The HTML without its outer presentation table: what a forward builds on.
  std::string inner;
};
// Both bodies of the typed text; the signature's text joins the intro unless it is there already
// (whitespace collapsed, any case); its HTML follows the intro's HTML.
Bodies assemble(std::string_view body, const std::optional<SignatureForms>& signature);

// Line by line: a div of escaped text per line with markers as cid images, a br for an empty line.
std::string linesToHtml(std::string_view text);
// A full-width presentation table around `content`; `style` (if any) on the table and its cell.
std::string presentationTable(std::string_view content, std::string_view style = {});
inline constexpr std::string_view kBodyStyle =
    "font-family:Calibri,Segoe UI,Arial,sans-serif;font-size:12pt;line-height:1.5;color:#222222";

struct AttachmentMeta {
  std::string id;
  std::string filename;
  std::string mimeType;
  double sizeBytes = 0;
  bool isInline = false;
  std::optional<std::string> contentId;
};
// Inline images whose marker is no longer in the body go out as ordinary attachments.
std::vector<AttachmentMeta> attachmentsToSend(std::string_view body,
                                              std::vector<AttachmentMeta> attachments);

}  // namespace tarvel::send
