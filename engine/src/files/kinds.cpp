/*
 * Decides from MIME type and filename what kind of file an attachment is and how to show it, and
 * words its size and failures for the user; the contents are never looked at. isKind accepts a
 * kind when either the type or the extension points to it, so one file can match several kinds and
 * the order of the questions settles the answer. attachmentKind takes the first match in
 * kCardOrder, while viewerVariant asks in an order of its own with extra rules for presentations
 * and CSV. No state is kept between calls.
 */
#include "tarvel/files/kinds.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <iterator>

#include "tarvel/text/utf.hpp"

namespace tarvel::files {
namespace {

// Compares exactly, so s must already be in lower case; bareType and extensionOf see to that.
bool in(std::string_view s, std::initializer_list<std::string_view> list) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return out;
}

std::string bareType(std::string_view mimeType) {
  // Parameters are cut off before trimming: "Text/HTML; charset=utf-8" becomes "text/html".
  // Without a semicolon find gives npos and the whole string is kept.
  return lowerAscii(text::trim(mimeType.substr(0, mimeType.find(';'))));
}

// Such a type says nothing about the contents, so effectiveMimeType looks further.
bool isPlaceholder(std::string_view type) {
  const std::string t = bareType(type);
  return t.empty() || t == "application/octet-stream";
}

// Must be in lower case. dockerfile and makefile work as entries because extensionOf returns the
// whole name when there is no dot. txt, md and log are not listed; viewerVariant tests for them
// itself.
constexpr std::string_view kTextExtensions[] = {
    "js",   "mjs",  "cjs",        "jsx",     "ts",    "tsx",   "json", "jsonc", "json5", "xml",
    "yaml", "yml",  "toml",       "ini",     "env",   "conf",  "cfg",  "py",    "rb",    "go",
    "rs",   "java", "kt",         "kts",     "scala", "swift", "c",    "h",     "cpp",   "hpp",
    "cc",   "cs",   "php",        "pl",      "lua",   "sh",    "bash", "zsh",   "fish",  "ps1",
    "bat",  "cmd",  "sql",        "graphql", "gql",   "proto", "css",  "scss",  "sass",  "less",
    "styl", "vue",  "svelte",     "astro",   "dart",  "r",     "jl",   "ex",    "exs",   "erl",
    "hs",   "clj",  "cljs",       "elm",     "fs",    "fsx",   "diff", "patch", "tex",   "bib",
    "rst",  "adoc", "dockerfile", "makefile"};

// Order matters where kinds overlap: text/html and text/csv also count as Text, so Html and
// Spreadsheet must come before it. Other is absent because it is the answer when nothing matches.
constexpr std::array kCardOrder = {
    Kind::Image,       Kind::Pdf,  Kind::Audio,   Kind::Video,        Kind::Calendar,
    Kind::Email,       Kind::Zip,  Kind::Archive, Kind::Presentation, Kind::Html,
    Kind::Spreadsheet, Kind::Word, Kind::OldWord, Kind::Text};

// Expects the type as bareType returns it, in lower case and without parameters.
bool typeSays(Kind kind, const std::string& t) {
  const auto has = [&](std::string_view part) { return t.find(part) != std::string::npos; };
  switch (kind) {
    case Kind::Image:
      return t.starts_with("image/");
    case Kind::Pdf:
      return t == "application/pdf";
    case Kind::Audio:
      return t.starts_with("audio/");
    case Kind::Video:
      return t.starts_with("video/");
    case Kind::Calendar:
      return in(t, {"text/calendar", "application/ics"});
    case Kind::Email:
      return in(t, {"message/rfc822", "application/vnd.ms-outlook"});
    case Kind::Zip:
      return in(t, {"application/zip", "application/x-zip-compressed", "multipart/x-zip"});
    case Kind::Archive:
      return in(
          t, {"application/x-rar-compressed", "application/vnd.rar", "application/x-7z-compressed",
              "application/x-tar", "application/gzip", "application/x-bzip2"});
    case Kind::Presentation:
      // A substring test, since the office types are long names with the telling word somewhere
      // inside.
      return has("presentation") || has("powerpoint");
    case Kind::Html:
      return in(t, {"text/html", "application/xhtml+xml"});
    case Kind::Text:
      // The prefix also covers types that belong to other kinds, such as text/calendar, so callers
      // should ask about those kinds first.
      return t.starts_with("text/") ||
             in(t, {"application/json", "application/ld+json", "application/xml",
                    "application/yaml", "application/x-yaml", "application/javascript",
                    "application/x-javascript", "application/typescript", "application/x-sh",
                    "application/x-shellscript", "application/sql"});
    case Kind::Spreadsheet:
      return has("spreadsheetml") ||
             in(t, {"application/vnd.ms-excel", "text/csv", "application/csv"});
    case Kind::Word:
      return has("wordprocessingml.document");
    case Kind::OldWord:
      return t == "application/msword";
    case Kind::Other:
      return false;
  }
  // Reached only for a value outside the enumeration; without it control would run off the end of
  // the function.
  return false;
}

bool extensionSays(Kind kind, const std::string& e) {
  switch (kind) {
    case Kind::Image:
      // Other images are recognised by their type alone. When that type is a placeholder,
      // effectiveMimeType can derive one from png, jpg, gif or webp.
      return e == "svg";
    case Kind::Pdf:
      return e == "pdf";
    case Kind::Audio:
      return in(e, {"mp3", "wav", "ogg", "oga", "m4a", "aac", "flac", "opus", "weba", "wma", "aiff",
                    "aif"});
    case Kind::Video:
      return in(e, {"mp4", "m4v", "mov", "webm", "ogv", "mkv", "avi", "wmv", "3gp", "3g2"});
    case Kind::Calendar:
      return e == "ics";
    case Kind::Email:
      return in(e, {"eml", "msg"});
    case Kind::Zip:
      return e == "zip";
    case Kind::Archive:
      return in(e, {"rar", "7z", "tar", "gz", "tgz", "bz2", "xz"});
    case Kind::Presentation:
      return in(e, {"pptx", "ppt"});
    case Kind::Html:
      return in(e, {"html", "htm", "xhtml"});
    case Kind::Text:
      return std::find(std::begin(kTextExtensions), std::end(kTextExtensions), e) !=
             std::end(kTextExtensions);
    case Kind::Spreadsheet:
      return in(e, {"xlsx", "xls", "csv", "ods"});
    case Kind::Word:
      return e == "docx";
    case Kind::OldWord:
      return e == "doc";
    case Kind::Other:
      return false;
  }
  return false;
}

// One decimal of bytes / unit, rounded half up as toFixed(1) rounds these exact quotients.
std::string oneDecimal(std::int64_t bytes, std::int64_t unit) {
  // Adding half a unit before the integer division rounds half up without floating point. For 1280
  // bytes and unit 1024, (25600 + 1024) / 2048 = 13, which reads "1.3"; plain truncation would
  // give 1.2.
  const std::int64_t tenths = (bytes * 20 + unit) / (2 * unit);
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

}  // namespace

std::string_view kindName(Kind kind) {
  // Indexed by the numeric value of Kind, so names must stay in the order of the enumeration, and
  // a new kind needs an entry in the same place.
  static constexpr std::array<std::string_view, 15> kNames = {
      "image",        "pdf",  "audio",       "video", "calendar", "email", "zip",  "archive",
      "presentation", "html", "spreadsheet", "word",  "oldWord",  "text",  "other"};
  return kNames[static_cast<std::size_t>(kind)];
}

std::string extensionOf(std::string_view filename) {
  const std::size_t dot = filename.rfind('.');
  // Only the part after the last dot counts: "a.tar.gz" gives "gz" and a trailing dot gives an
  // empty string. Without a dot the whole name is used, so "Makefile" gives "makefile".
  return lowerAscii(dot == std::string_view::npos ? filename : filename.substr(dot + 1));
}

// One of the two is enough, so report.pdf sent as application/octet-stream is still a PDF. It also
// means that a misleading extension can add a kind the type does not name.
bool isKind(Kind kind, std::string_view mimeType, std::string_view filename) {
  return typeSays(kind, bareType(mimeType)) || extensionSays(kind, extensionOf(filename));
}

Kind attachmentKind(std::string_view mimeType, std::string_view filename) {
  for (Kind k : kCardOrder) {
    if (isKind(k, mimeType, filename)) return k;
  }
  return Kind::Other;
}

std::string effectiveMimeType(std::string_view attachmentType, std::string_view responseType,
                              std::string_view filename) {
  // The attachment's own type goes before that of the response, and the extension is used only
  // when both are placeholders. A usable type is returned as given, with its parameters and letter
  // case.
  if (!isPlaceholder(attachmentType)) return std::string(attachmentType);
  if (!isPlaceholder(responseType)) return std::string(responseType);
  static constexpr std::pair<std::string_view, std::string_view> kByExtension[] = {
      {"pdf", "application/pdf"}, {"png", "image/png"},  {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},     {"gif", "image/gif"},  {"webp", "image/webp"},
      {"svg", "image/svg+xml"},   {"txt", "text/plain"}, {"md", "text/plain"},
      {"log", "text/plain"},      {"html", "text/html"}, {"htm", "text/html"}};
  const std::string ext = extensionOf(filename);
  for (const auto& [e, type] : kByExtension) {
    if (ext == e) return std::string(type);
  }
  return "application/octet-stream";
}

// The first matching test wins. The second text is filled only for the fallback viewer and tells
// why there is no preview; the third is what to say when a viewer cannot read the file.
ViewerChoice viewerVariant(std::string_view mimeType, std::string_view filename) {
  const std::string t = bareType(mimeType);
  const std::string ext = extensionOf(filename);
  const auto is = [&](Kind k) { return isKind(k, mimeType, filename); };
  if (is(Kind::Image)) return {"image", "", ""};
  if (is(Kind::Pdf)) return {"pdf", "", ""};
  if (is(Kind::Audio)) return {"audio", "", ""};
  if (is(Kind::Video)) return {"video", "", ""};
  if (is(Kind::Calendar)) {
    return {"calendar", "",
            "Kon dit kalenderbestand niet lezen. Open in een nieuw tabblad of download."};
  }
  if (is(Kind::Email)) {
    return {"email", "",
            "Kon dit e-mailbestand niet lezen. Open in een nieuw tabblad of download."};
  }
  if (is(Kind::Zip)) {
    return {"zip", "",
            "Kon dit ZIP-bestand niet uitlezen. Download het bestand om het lokaal uit te pakken."};
  }
  if (is(Kind::Archive)) {
    return {"fallback",
            "Archieven van dit type (RAR / 7z / TAR / GZ) hebben geen ingebouwde voorbeeld. "
            "Download om uit te pakken.",
            ""};
  }
  const bool presentationType = typeSays(Kind::Presentation, t);
  // The type alone is enough unless the name ends in .ppt: that older format skips this viewer and
  // gets the fallback near the end, even though its type also mentions powerpoint.
  if (ext == "pptx" || (presentationType && ext != "ppt")) {
    return {"presentation", "",
            "Kon de slides niet uitlezen. Open in een nieuw tabblad om in PowerPoint te bekijken."};
  }
  // Must come before the text test, which would otherwise claim text/html by its prefix.
  if (is(Kind::Html)) return {"html", "", ""};
  // A CSV file is a table to its reader, though its type says text.
  const bool csv = ext == "csv" || t == "text/csv" || t == "application/csv";
  // Without the csv exception, data.csv sent as text/plain would open as plain text instead of
  // going on to the spreadsheet test.
  if (!csv && (t.starts_with("text/") || in(ext, {"txt", "md", "log"}) || is(Kind::Text))) {
    return {"text", "", ""};
  }
  if (is(Kind::Spreadsheet)) {
    return {"spreadsheet", "",
            "Kon deze spreadsheet niet als tabel tonen. Open in een nieuw tabblad of download het "
            "bestand."};
  }
  if (is(Kind::Word)) {
    return {"word", "",
            "Kon dit Word-document niet omzetten naar preview. Open in een nieuw tabblad of "
            "download."};
  }
  if (is(Kind::OldWord)) {
    return {"fallback",
            "Oud Word-formaat (.doc): geen web-preview. Open in een nieuw tabblad (opent vaak in "
            "Word) of download.",
            ""};
  }
  // Presentations the slide viewer did not take, such as a .ppt file, end here.
  if (in(ext, {"ppt", "pptx"}) || presentationType) {
    return {"fallback",
            "Presentatie: open in een nieuw tabblad om te bekijken met PowerPoint of download.",
            ""};
  }
  return {
      "fallback",
      "Geen ingebouwde preview voor dit type. Open in een nieuw tabblad of download het bestand.",
      ""};
}

std::string sizeText(std::int64_t bytes) {
  // Steps are of 1024: 1023 stays "1023 B" and 1024 becomes "1.0 kB". Bytes are whole, so they get
  // no decimal.
  if (bytes < 1024) return std::to_string(bytes) + " B";
  if (bytes < 1024 * 1024) return oneDecimal(bytes, 1024) + " kB";
  return oneDecimal(bytes, 1024 * 1024) + " MB";
}

std::string openFailureText(int status) {
  switch (status) {
    case 404:
      return "Bijlage niet gevonden. Vernieuw de mail of probeer opnieuw.";
    case 503:
      return "Outlook is even druk — probeer de bijlage zo opnieuw.";
    case 502:
      return "Bijlage kon niet worden opgehaald bij je mailprovider.";
    default:
      // The status is part of the text, so a user can pass on the number of a failure that has no
      // wording of its own.
      return "Bijlage openen mislukt (" + std::to_string(status) + ").";
  }
}

std::string downloadFailureText(int status) {
  if (status == 404) return "Bijlage niet gevonden.";
  return "Download mislukt (" + std::to_string(status) + ").";
}

}  // namespace tarvel::files
