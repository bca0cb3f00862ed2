#pragma once
// What kind of file an attachment is, which viewer shows it, and the texts around opening it.

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvel::files {

enum class Kind {
  Image,
  Pdf,
  Audio,
  Video,
  Calendar,
  Email,
  Zip,
  Archive,
  Presentation,
  Html,
  Spreadsheet,
  Word,
  OldWord,
  Text,
  Other
};

std::string_view kindName(Kind kind);

// The extension: the part after the last dot (the whole name without one), lower case.
std::string extensionOf(std::string_view filename);

// Whether the type (compared in lower case, without parameters) or the extension says `kind`.
bool isKind(Kind kind, std::string_view mimeType, std::string_view filename);

// The first kind in the order of the card icons: a CSV is a spreadsheet, a calendar file no text.
Kind attachmentKind(std::string_view mimeType, std::string_view filename);

// The type the viewer works with: the attachment's, else the response's (neither empty nor
// application/octet-stream), else one known by extension, else application/octet-stream.
std::string effectiveMimeType(std::string_view attachmentType, std::string_view responseType,
                              std::string_view filename);

struct ViewerChoice {
  std::string variant;      // image, pdf, audio, video, calendar, email, zip, presentation, html,
                            // text, spreadsheet, word or fallback
  std::string hint;         // the fallback's text; "" for the other variants
  std::string failureHint;  // the fallback's text when reading the file fails; "" when it can't
};

// The first viewer that applies to the (effective) type and the name.
ViewerChoice viewerVariant(std::string_view mimeType, std::string_view filename);

// "512 B", "1.5 kB", "2.0 MB": one decimal, rounded half up.
std::string sizeText(std::int64_t bytes);

// The notices after a failed fetch of the file to open or to download.
std::string openFailureText(int status);
std::string downloadFailureText(int status);

}  // namespace tarvel::files
