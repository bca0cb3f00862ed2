/*
 * Connects the file readers and the attachment helpers in tarvel::files to the bridge. Handlers
 * come in two kinds: those registered with addBytes receive the file's bytes, and those registered
 * with add receive JSON arguments only. A byte handler calls its reader, returns the reader's
 * error unchanged or copies the result into JSON; the others pass arguments on and wrap the
 * answer. The keys written by a handler have to agree with the shape given at its registration.
 * Nothing is kept between calls, so each byte function reads the file anew.
 */
#include "../bridge/modules.hpp"
#include "tarvel/bridge/args.hpp"
#include "tarvel/files/ics.hpp"
#include "tarvel/files/kinds.hpp"
#include "tarvel/files/limits.hpp"
#include "tarvel/files/mime.hpp"
#include "tarvel/files/pptx.hpp"
#include "tarvel/files/sheet.hpp"
#include "tarvel/files/zip.hpp"

namespace tarvel::bridge::detail {
namespace {

// The unnamed second parameter is there because addBytes handlers share one signature; this
// function declares no arguments, hence the empty object() at its registration.
Result<Json> zipListing(Bytes bytes, const Json&) {
  auto archive = files::readZip(bytes);
  // Passing the error on as it is keeps its code intact, and the codes named in the description
  // are what callers can tell failures apart by.
  if (!archive) return archive.error();
  Json entries = Json::array();
  for (const auto& e : archive.value().entries) {
    entries.push_back({{"name", e.name},
                       {"size", e.size},
                       {"compressedSize", e.compressedSize},
                       {"compressionMethod", e.compressionMethod},
                       {"localHeaderOffset", e.localHeaderOffset},
                       {"crc32", e.crc32},
                       {"isDirectory", e.isDirectory}});
  }
  // Both totals come from the reader and are not summed again here.
  return Json{{"entries", std::move(entries)},
              {"totalSize", archive.value().totalSize},
              {"totalCompressed", archive.value().totalCompressed}};
}

// Returns an error or a size, never the entries. It unpacks nothing for the caller, so it belongs
// before the step that hands the same bytes to an Office library.
Result<Json> checkOfficeZip(Bytes bytes, const Json&) {
  auto archive = files::checkOfficeZip(bytes);
  if (!archive) return archive.error();
  return Json{{"totalSize", archive.value().totalSize}};
}

Result<Json> slideTexts(Bytes bytes, const Json&) {
  auto slides = files::slideTexts(bytes);
  if (!slides) return slides.error();
  // Converts directly: the outer array has one element per slide, the inner one that slide's
  // texts.
  return Json{{"slides", slides.value()}};
}

Result<Json> readEml(Bytes bytes, const Json&) {
  auto eml = files::readEml(bytes);
  if (!eml) return eml.error();
  const auto& m = eml.value();
  Json attachments = Json::array();
  for (const auto& a : m.attachments) {
    // Only name, type and size cross the bridge; the content of an attachment inside the e-mail is
    // not part of the answer.
    attachments.push_back({{"filename", a.filename}, {"mimeType", a.mimeType}, {"size", a.size}});
  }
  Json out = {{"subject", m.subject}, {"from", m.from}, {"to", m.to},
              {"cc", m.cc},           {"date", m.date}, {"attachments", std::move(attachments)}};
  // A body that does not exist leaves its key out instead of giving null, matching opt() in the
  // shape. A body that exists but is empty still gives a key with an empty string, so test for the
  // key and not for the text.
  if (m.html) out["html"] = *m.html;
  if (m.text) out["text"] = *m.text;
  return out;
}

// Unlike readEml, every key is written for every event, and the shape has no optional fields. An
// event without a location, for example, has to be recognised by its value and not by a missing
// key.
Result<Json> readCalendar(Bytes bytes, const Json&) {
  auto events = files::readCalendarForDisplay(bytes);
  if (!events) return events.error();
  Json out = Json::array();
  for (const auto& e : events.value()) {
    out.push_back({{"title", e.title},
                   {"start", e.start},
                   {"end", e.end},
                   {"allDay", e.allDay},
                   {"location", e.location},
                   {"organizer", e.organizer},
                   {"attendees", e.attendees},
                   {"rrule", e.rrule},
                   {"status", e.status},
                   {"url", e.url},
                   {"description", e.description}});
  }
  return Json{{"events", std::move(out)}};
}

// A missing mimeType is passed as empty text, which leaves the filename as the only clue. The name
// that comes back must be one of those in kindShape.
Result<Json> kind(const Json& json) {
  Reader args(json);
  return Json(files::kindName(
      files::attachmentKind(args.optString("mimeType").value_or(""), args.string("filename"))));
}

// Either type may be absent, and absent counts the same as empty. The order of the arguments is
// the order of preference: the attachment's own type, then the response's, then the filename.
Result<Json> effectiveMimeType(const Json& json) {
  Reader args(json);
  return Json(files::effectiveMimeType(args.optString("attachmentType").value_or(""),
                                       args.optString("responseType").value_or(""),
                                       args.string("filename")));
}

// Expects the type that files.effectiveMimeType worked out; a raw type from a mail or response can
// be generic and lead to a poorer choice.
Result<Json> viewerVariant(const Json& json) {
  Reader args(json);
  const auto choice = files::viewerVariant(args.string("mimeType"), args.string("filename"));
  Json out = {{"variant", choice.variant}};
  // Empty hints are dropped, so a caller that finds the key has text to show.
  if (!choice.hint.empty()) out["hint"] = choice.hint;
  if (!choice.failureHint.empty()) out["failureHint"] = choice.failureHint;
  return out;
}

Result<Json> sizeText(const Json& json) {
  return Json(files::sizeText(Reader(json).integer("bytes")));
}

Result<Json> failureText(const Json& json) {
  Reader args(json);
  const int status = static_cast<int>(args.integer("status"));
  // Anything but "open" gets the download text. The registered shape admits just those two
  // actions, so a third one would need its own branch here as well as a place in that list.
  return Json(args.string("action") == "open" ? files::openFailureText(status)
                                              : files::downloadFailureText(status));
}

Result<Json> sheetFragment(const Json& json) {
  Reader args(json);
  // Absent rows and an empty array mean different things: without the key the optional stays empty
  // and the sheet counts as missing, whereas [] is a sheet that has no rows.
  std::optional<std::vector<std::vector<std::string>>> rows;
  // The conversion throws when a cell is not a string, so numbers and dates must be turned into
  // text by the caller, as the array(array(string())) shape asks.
  if (args.has("rows")) rows = args.raw("rows").get<std::vector<std::vector<std::string>>>();
  return Json(files::sheetFragment(args.string("name"), rows,
                                   static_cast<std::size_t>(args.integer("sheetCount"))));
}

// Close to the variants of files.viewerVariant but not the same list: archive, oldWord and other
// exist only here, and fallback only there. A kind can therefore not be used as a viewer name
// without a translation.
Shape kindShape() {
  return listed({"image", "pdf", "audio", "video", "calendar", "email", "zip", "archive",
                 "presentation", "html", "spreadsheet", "word", "oldWord", "text", "other"})
      .named("AttachmentKind");
}

// Lists the same ten keys as the fileLimits constant registered at the end; a limit added to one
// has to be added to the other.
Shape limitsShape() {
  return object({{"maxFileBytes", integer()},
                 {"maxZipEntries", integer()},
                 {"maxInflatedBytes", integer()},
                 {"maxMimeDepth", integer()},
                 {"maxMimeParts", integer()},
                 {"maxCalendarItems", integer()},
                 {"sheetMaxRows", integer()},
                 {"sheetMaxColumns", integer()},
                 {"snippetMaxBytes", integer()},
                 {"pdfThumbnailMaxBytes", integer()}})
      .named("FileLimits");
}

}  // namespace

// Five functions work on bytes and six on JSON. The registered names are what callers use, so
// renaming one breaks them even though the C++ still compiles.
void registerFileFunctions(Registry& r) {
  r.addBytes("files.zipListing",
             {"the entries of a ZIP file and their summed sizes; not_zip \"Niet een geldig "
              "ZIP-bestand (EOCD niet gevonden).\", zip64, broken_zip, too_many_entries, too_large",
              object(),
              object({{"entries", array(object({{"name", string()},
                                                {"size", integer()},
                                                {"compressedSize", integer()},
                                                {"compressionMethod", integer()},
                                                {"localHeaderOffset", integer()},
                                                {"crc32", integer()},
                                                {"isDirectory", boolean()}})
                                            .named("ZipEntry"))},
                      {"totalSize", integer()},
                      {"totalCompressed", integer()}})
                  .named("ZipListing")},
             zipListing);
  r.addBytes("files.checkOfficeZip",
             {"whether an Office file (ZIP) may be unpacked by its library: declared sizes at most "
              "fileLimits.maxInflatedBytes together and 100 times what is stored; too_large, "
              "packed_too_densely and the ZIP errors",
              object(), object({{"totalSize", integer()}})},
             checkOfficeZip);
  r.addBytes("files.slideTexts",
             {"per slide of a PPTX file its texts in document order; no_slides, "
              "unsupported_method, bad_local_header, corrupt, too_large and the ZIP errors",
              object(), object({{"slides", array(array(string()))}})},
             slideTexts);
  // html and text are the two optional fields because readEml writes them only when the message
  // has such a body; making them required would reject a plain-text mail.
  r.addBytes(
      "files.readEml",
      {"subject, people, date, bodies and attachments of an e-mail file, each part read in "
       "its charset; outlook_msg for Outlook's own .msg format, too_deep, too_many_parts, "
       "too_large",
       object(),
       object(
           {{"subject", string()},
            {"from", string()},
            {"to", string()},
            {"cc", string()},
            {"date", string()},
            opt("html", string()),
            opt("text", string()),
            {"attachments",
             array(object({{"filename", string()}, {"mimeType", string()}, {"size", integer()}}))}})
           .named("EmlMessage")},
      readEml);
  // start and end are finished texts for display. A date in DD-MM-YYYY order does not sort by time
  // as text, so do not order or compare events by these fields.
  r.addBytes("files.readCalendar",
             {"the events of a calendar file as display texts (DD-MM-YYYY [HH:MM][ UTC]); "
              "too_many_events, too_large",
              object(),
              object({{"events", array(object({{"title", string()},
                                               {"start", string()},
                                               {"end", string()},
                                               {"allDay", boolean()},
                                               {"location", string()},
                                               {"organizer", string()},
                                               {"attendees", array(string())},
                                               {"rrule", string()},
                                               {"status", string()},
                                               {"url", string()},
                                               {"description", string()}})
                                           .named("CalendarFileEvent"))}})},
             readCalendar);
  r.add("files.kind",
        {"the attachment's kind for its card (type or extension; a CSV is a spreadsheet)",
         object({opt("mimeType", string()), {"filename", string()}}), kindShape()},
        kind);
  r.add("files.effectiveMimeType",
        {"the attachment's type, else the response's, unless empty or octet-stream; else one "
         "known by extension; else application/octet-stream",
         object({opt("attachmentType", string()),
                 opt("responseType", string()),
                 {"filename", string()}}),
         string()},
        effectiveMimeType);
  // hint and failureHint are optional to match the handler, which leaves out empty ones. A new
  // variant has to be added to this list too, or the declared result no longer covers what the
  // handler can return.
  r.add("files.viewerVariant",
        {"the viewer for an (effective) type and name; `hint` for the fallback, `failureHint` "
         "for when reading the file fails",
         object({{"mimeType", string()}, {"filename", string()}}),
         object({{"variant",
                  listed({"image", "pdf", "audio", "video", "calendar", "email", "zip",
                          "presentation", "html", "text", "spreadsheet", "word", "fallback"})},
                 opt("hint", string()),
                 opt("failureHint", string())})
             .named("ViewerChoice")},
        viewerVariant);
  r.add("files.sizeText",
        {"\"512 B\", \"1.5 kB\", \"2.0 MB\"", object({{"bytes", integer()}}), string()}, sizeText);
  r.add("files.failureText",
        {"the notice after fetching a file to open or download answered `status`",
         object({{"action", listed({"open", "download"})}, {"status", integer()}}), string()},
        failureText);
  // rows is the only optional argument, because leaving it out is how a caller says the sheet does
  // not exist.
  r.add(
      "files.sheetFragment",
      {"one sheet as an HTML note and table (at most fileLimits.sheetMaxRows rows and "
       "sheetMaxColumns columns, escaped); "
       "pass at most fileLimits.sheetMaxRows + 1 rows; no rows: the sheet is missing",
       object({{"name", string()}, opt("rows", array(array(string()))), {"sheetCount", integer()}}),
       string()},
      sheetFragment);
  // Most values come straight from the constants in tarvel::files, so a changed limit reaches
  // callers without an edit here. The last two are plain numbers written in this place, and this
  // is where to change what callers are told about them.
  r.addConstant("fileLimits", "the ceilings of the file readers and the previews", limitsShape(),
                Json{{"maxFileBytes", files::kMaxFileBytes},
                     {"maxZipEntries", files::kMaxZipEntries},
                     {"maxInflatedBytes", files::kMaxInflatedBytes},
                     {"maxMimeDepth", files::kMaxMimeDepth},
                     {"maxMimeParts", files::kMaxMimeParts},
                     {"maxCalendarItems", files::kMaxCalendarItems},
                     {"sheetMaxRows", files::kSheetMaxRows},
                     {"sheetMaxColumns", files::kSheetMaxColumns},
                     {"snippetMaxBytes", 400000},
                     {"pdfThumbnailMaxBytes", 4000000}});
}

}  // namespace tarvel::bridge::detail
