/*
 * Registers the signature functions on the bridge, each with a description, an argument shape, a
 * result shape and a handler. A handler reads its JSON arguments through a Reader, calls one
 * function of the signatures namespace and turns the result back into JSON. Handlers that take a
 * whole signature share one shape and one conversion, so the text and the HTML of a record start
 * from the same values. The code here keeps no state between calls; the work itself is done in the
 * signatures namespace.
 */
#include "../bridge/modules.hpp"
#include "tarvel/bridge/args.hpp"
#include "tarvel/signatures/signature.hpp"

namespace tarvel::bridge::detail {
namespace {

// Only the id is required. signatureOf supplies a value for the fields left out, so a field added
// here has no effect until it is read there too.
Shape signatureShape() {
  return object({{"id", string()},
                 opt("name", string()),
                 opt("body", string()),
                 opt("bodyHtml", string()),
                 opt("logo", string()),
                 opt("layout", string()),
                 opt("accent", string()),
                 opt("linkColor", string()),
                 opt("textColor", string()),
                 opt("fontFamily", string()),
                 opt("fontSizePx", number()),
                 opt("divider", string()),
                 opt("logoMaxHeightPx", number()),
                 opt("logoMaxWidthPx", number()),
                 opt("signatureMaxWidthPx", number()),
                 opt("signatureDesignWidthPx", number())})
      .open()
      .named("SignatureRecord");
}

// Fields left out either become empty or keep the value a fresh Signature starts with; the
// value_or(s.accent) form reads that starting value before writing it back.
signatures::Signature signatureOf(const Reader& r) {
  signatures::Signature s;
  s.id = r.string("id");
  s.name = r.optString("name").value_or("");
  s.body = r.optString("body").value_or("");
  s.bodyHtml = r.optString("bodyHtml").value_or("");
  s.logo = r.optString("logo").value_or("");
  // The fallback depends on the logo, so the logo must be read first: without one the layout is
  // "no-logo", with one it is "logo-left".
  s.layout = r.optString("layout").value_or(s.logo.empty() ? "no-logo" : "logo-left");
  s.accent = r.optString("accent").value_or(s.accent);
  s.linkColor = r.optString("linkColor").value_or("");
  s.textColor = r.optString("textColor").value_or(s.textColor);
  s.fontFamily = r.optString("fontFamily").value_or(s.fontFamily);
  // Read only when present, so that an absent size keeps the starting value. The cast drops the
  // fraction: 14.9 becomes 14.
  if (r.has("fontSizePx")) s.fontSizePx = static_cast<int>(r.number("fontSizePx"));
  s.divider = r.optString("divider").value_or(s.divider);
  if (r.has("logoMaxHeightPx")) s.logoMaxHeightPx = static_cast<int>(r.number("logoMaxHeightPx"));
  if (r.has("logoMaxWidthPx")) s.logoMaxWidthPx = static_cast<int>(r.number("logoMaxWidthPx"));
  // Presence itself carries meaning here: signatureHtml takes a set maximum width as a request for
  // scaled output, so an absent one must stay unset and not become 0.
  if (r.has("signatureMaxWidthPx")) s.signatureMaxWidthPx = static_cast<int>(r.number("signatureMaxWidthPx"));
  if (r.has("signatureDesignWidthPx")) {
    s.signatureDesignWidthPx = static_cast<int>(r.number("signatureDesignWidthPx"));
  }
  return s;
}

// The view only borrows the bytes, which is enough because decodeFileText returns a string of its
// own. The JSON arguments are unused, as the registered shape has none.
Result<Json> decodeFile(Bytes bytes, const Json&) {
  return Json(signatures::decodeFileText(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
}

}  // namespace

void registerSignatureFunctions(Registry& r) {
  r.add("signatures.select",
        {"the index of the signature a mailbox uses: its mapped one, else the default, else the "
         "first (an id that no longer exists falls through); null without signatures",
         object({{"ids", array(string())}, opt("mapped", string()), opt("defaultId", string())}),
         integer().orNull()},
        [](const Json& json) -> Result<Json> {
          // The index returned is a position in this ids list, so the order the caller sends is
          // the order the answer refers to.
          Reader args(json);
          std::vector<std::string> ids;
          for (const auto& v : args.array("ids")) ids.push_back(v.get<std::string>());
          auto index = signatures::selectSignature(ids, args.optString("mapped"), args.optString("defaultId"));
          return index ? Json(*index) : Json(nullptr);
        });
  r.add("signatures.text",
        {"a signature as plain text: the text form of its HTML, else its trimmed body; \"Jij\" "
         "and {naam}/{name}/{displayname} become the name",
         object({{"signature", signatureShape()}, opt("displayName", string())}), string()},
        [](const Json& json) -> Result<Json> {
          // A missing display name is passed on as an empty string, so the call below cannot tell
          // it from a name sent empty.
          Reader args(json);
          return Json(signatures::signatureText(signatureOf(args.object("signature")),
                                                args.optString("displayName").value_or("")));
        });
  r.add("signatures.htmlToText",
        {"the text form of signature HTML: link addresses, cells and blocks on lines of their own",
         object({{"html", string()}}), string()},
        [](const Json& json) -> Result<Json> {
          return Json(signatures::htmlToText(Reader(json).string("html")));
        });
  r.add("signatures.assistantText",
        {"the signature the assistant is given: the selected one's text, else the legacy text "
         "with the name, else a closing with the name, else nothing",
         object({{"selectedText", string()}, opt("legacy", string()), opt("displayName", string())}),
         string()},
        [](const Json& json) -> Result<Json> {
          // The selected text is required even when there is none: the caller sends an empty
          // string. A missing legacy text or name also arrives below as empty.
          Reader args(json);
          return Json(signatures::assistantText(args.string("selectedText"),
                                                args.optString("legacy").value_or(""),
                                                args.optString("displayName").value_or("")));
        });
  r.add("signatures.html",
        {"a signature as the mail's HTML: imported or width-bound HTML scaled to its width in a "
         "presentation table, else styled text with the logo placed by the layout; the name is "
         "escaped",
         object({{"signature", signatureShape()}, opt("displayName", string())}), string()},
        [](const Json& json) -> Result<Json> {
          // Uses the same record conversion as signatures.text, so the layout and size fallbacks
          // are settled before rendering starts.
          Reader args(json);
          return Json(signatures::signatureHtml(signatureOf(args.object("signature")),
                                                args.optString("displayName").value_or("")));
        });
  r.add("signatures.import",
        {"finished HTML as signature HTML: the clipboard fragment, conditional comments "
         "resolved, style sheets inlined, only the body kept; html empty when nothing usable "
         "remains. Not sanitised: the interface sanitises before showing, storing or sending",
         object({{"text", string()}}),
         object({{"html", string()},
                 {"text", string()},
                 {"complex", boolean()},
                 {"designWidth", integer().orNull()},
                 {"warnings", array(string())}})},
        [](const Json& json) -> Result<Json> {
          // When nothing usable remains, html and text are empty and there are no warnings.
          // designWidth is filled only for HTML that importHtml finds complex, and is null
          // otherwise.
          const auto imported = signatures::importHtml(Reader(json).string("text"));
          return Json{{"html", imported.html},
                      {"text", imported.text},
                      {"complex", imported.complex},
                      {"designWidth", imported.designWidth ? Json(*imported.designWidth) : Json(nullptr)},
                      {"warnings", imported.warnings}};
        });
  r.add("signatures.imageHtml",
        {"a signature made of one image: a 560 px presentation table holding it",
         object({{"dataUrl", string()}}), string()},
        [](const Json& json) -> Result<Json> {
          return Json(signatures::imageSignatureHtml(Reader(json).string("dataUrl")));
        });
  r.add("signatures.inlineImages",
        {"a signature's data-URL pictures as inline parts: each becomes \"cid:\" + a content id "
         "made from the stamp; the same picture twice is one part",
         object({{"html", string()}, {"stamp", string()}}),
         object({{"html", string()},
                 {"images", array(object({{"contentId", string()},
                                          {"mimeType", string()},
                                          {"base64", string()}}))}})},
        [](const Json& json) -> Result<Json> {
          // Content ids are the stamp, a dash and a running number: stamp "m1" gives
          // "m1-1@tarvel", then "m1-2@tarvel". The count restarts on each call, so signatures that
          // end up in one mail need different stamps.
          Reader args(json);
          auto moved = signatures::inlineEmbeddedImages(args.string("html"), args.string("stamp"));
          // Started as an array so that HTML without pictures yields an empty list and not null.
          Json images = Json::array();
          for (const auto& image : moved.images) {
            images.push_back(
                {{"contentId", image.contentId}, {"mimeType", image.mimeType}, {"base64", image.base64}});
          }
          return Json{{"html", moved.html}, {"images", images}};
        });
  // The file comes in as raw bytes and not as a JSON string, because UTF-16 content is not valid
  // UTF-8 text before it is decoded.
  r.addBytes("signatures.decodeFile",
             {"a signature file's bytes as text: UTF-16 LE or BE by the byte-order mark, else "
              "UTF-8; the mark removed",
              object(), string()},
             decodeFile);
}

}  // namespace tarvel::bridge::detail
