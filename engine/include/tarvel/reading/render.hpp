#pragma once
// The pure rules behind showing received HTML: tracker detection and the pixel-tag pass, link and
// base normalisation, and which attachment answers which inline (cid:) image. The document work
// itself (parsing, sanitising, the frame) happens in the interface.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvel::reading {

struct TrackerReport {
  int count = 0;
  std::vector<std::string> domains;
};

TrackerReport trackerReport(std::string_view html, std::string_view text);
// Pixel-sized <img> tags (width/height 1, or a 1px style) removed from the raw text.
std::string stripPixelTags(std::string_view html);
bool isTrackingUrl(std::string_view url);

bool hasDangerousScheme(std::string_view href);
// A link's address as it may be opened: absolute http(s), "//" and "www." completed, relative ones
// resolved against `base`; nothing for empty, "#", dangerous or unresolvable ones.
std::optional<std::string> normaliseHref(std::string_view href,
                                         const std::optional<std::string>& base);
// A base element's href when it may serve as the base: an absolute http(s) address.
std::optional<std::string> acceptBase(std::string_view href);
// The first <base href> written in the raw text, when acceptable.
std::optional<std::string> baseFromText(std::string_view html);

struct InlineAttachment {
  std::string id;
  std::string filename;
  std::string mimeType;
  std::string contentId;
  std::int64_t sizeBytes = 0;
  bool isInline = false;
  bool inlineLooking = false;
};

struct InlinePlan {
  bool resolve = false;
  bool refetch = false;
  bool singleContentId = false;
};

// An image that is part of the mail's layout (logos, signatures, pasted pictures) rather than a
// file the sender attached.
bool inlineLooking(std::string_view filename, std::string_view mimeType, std::int64_t sizeBytes,
                   bool isInline);

std::string normaliseContentId(std::string_view id);
InlinePlan inlinePlan(std::string_view html, std::size_t attachmentCount, bool expectInline);
// For each target's content id, the attachment that shows it (each attachment used once).
std::vector<std::optional<std::string>> matchInlineImages(
    const std::vector<std::string>& targets, const std::vector<InlineAttachment>& attachments,
    bool singleContentId);
// The image to show when a mail has no real image: the largest candidate.
std::optional<std::string> orphanImage(const std::vector<InlineAttachment>& attachments);

enum class Viewport { Reading, Thread, Compact, Forward };
// Measured content height + 8 clamped to the viewport; changes of 8 px or less keep `current`.
int frameHeight(Viewport viewport, int windowHeight, int measured, std::optional<int> current);
inline constexpr int kMaxFrameHeight = 40000;

}  // namespace tarvel::reading
