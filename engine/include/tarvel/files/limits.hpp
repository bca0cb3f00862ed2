#pragma once
// Ceilings for reading files that come from outside: an attachment may be built to exhaust memory
// (a ZIP bomb, thousands of entries, multiparts nested without end).

#include <cstddef>

namespace tarvel::files {

// The largest file a reader takes at all; larger ones are for download only.
inline constexpr std::size_t kMaxFileBytes = 50u << 20;
// Central directory entries a ZIP may hold.
inline constexpr std::size_t kMaxZipEntries = 10000;
// Bytes one call may inflate, over all the entries it extracts together.
inline constexpr std::size_t kMaxInflatedBytes = 64u << 20;
// How many times larger than stored an Office file may declare itself unpacked (real ones stay
// far below; a ZIP bomb is thousands).
inline constexpr std::size_t kMaxPackRatio = 100;
// Multipart levels and parts of one e-mail file.
inline constexpr int kMaxMimeDepth = 16;
inline constexpr std::size_t kMaxMimeParts = 1000;
// Events and attendees of one calendar file together.
inline constexpr std::size_t kMaxCalendarItems = 100000;
// Rows and columns of one sheet's preview.
inline constexpr std::size_t kSheetMaxRows = 600;
inline constexpr std::size_t kSheetMaxColumns = 72;

}  // namespace tarvel::files
