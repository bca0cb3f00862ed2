/*
 * Offers the send functions to callers that speak JSON. `registerSendFunctions` gives each one a
 * name, a description, the shapes of its input and output, and a handler. A handler reads its
 * arguments through `Reader`, fills a struct for the code in `send`, and turns the answer back
 * into JSON. The rules for sending live in `send`; what is decided here is how missing fields,
 * negative counts and absent results are translated. A field therefore appears twice, in a shape
 * and in a handler, and both must change together.
 */
#include "../bridge/modules.hpp"
#include "../mail/codec.hpp"
#include "tarvel/bridge/args.hpp"
#include "tarvel/drafts/drafts.hpp"
#include "tarvel/send/flow.hpp"

namespace tarvel::bridge::detail {
namespace {

namespace md = mail::detail;

Shape languageShape() { return listed({"nl", "en"}); }

send::Language languageOf(const Reader& args) {
  // A missing language means Dutch, and so does any value other than "en".
  return args.optString("language").value_or("nl") == "en" ? send::Language::English
                                                           : send::Language::Dutch;
}

// Describes an earlier message for both a forward and a history thread. `earlierOf` reads the same
// fields, so a field that becomes optional here needs a fallback there.
Shape quotedShape() {
  const Shape people = array(md::participantShape());
  return object({{"id", string()},
                 {"from", md::participantShape()},
                 opt("to", people),
                 opt("cc", people),
                 {"receivedAt", string()},
                 {"subject", string()},
                 opt("bodyText", string()),
                 opt("bodyHtml", string())})
      .named("QuotedMessage");
}

std::vector<std::string> emailsOf(const Reader& r, std::string_view field) {
  std::vector<std::string> out;
  // The `true` goes with lists that the shape marks as optional; required lists such as "thread"
  // are read without it.
  const auto& list = r.array(field, true);
  for (std::size_t i = 0; i < list.size(); ++i) out.push_back(r.element(field, list, i).string("email"));
  return out;
}

send::Earlier earlierOf(const Reader& m) {
  const Reader from = m.object("from");
  // The values are matched to the fields of `send::Earlier` by position. Swapping two of the same
  // type, such as to and cc, would still compile and mix up the recipients.
  return {m.string("id"),
          {from.string("email"), from.optString("name").value_or("")},
          emailsOf(m, "to"),
          emailsOf(m, "cc"),
          m.string("receivedAt"),
          m.string("subject"),
          m.optString("bodyText").value_or(""),
          m.optString("bodyHtml").value_or("")};
}

std::vector<send::AttachmentMeta> attachmentsOf(const Reader& args) {
  std::vector<send::AttachmentMeta> out;
  const auto& list = args.array("attachments", true);
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Reader a = args.element("attachments", list, i);
    // Also filled by position, with three strings in a row at the start. A missing "isInline"
    // means an ordinary attachment, while a missing content id stays absent and does not become an
    // empty string.
    out.push_back({a.string("id"), a.string("filename"), a.string("mimeType"), a.number("sizeBytes"),
                   a.optBoolean("isInline").value_or(false), a.optString("contentId")});
  }
  return out;
}

Json attachmentsJson(const std::vector<send::AttachmentMeta>& list) {
  Json out = Json::array();
  for (const auto& a : list) {
    Json row{{"id", a.id},
             {"filename", a.filename},
             {"mimeType", a.mimeType},
             {"sizeBytes", a.sizeBytes},
             {"isInline", a.isInline}};
    // The key is left out when there is no content id, as happens for an inline image that
    // `attachmentsToSend` has turned into an ordinary attachment.
    if (a.contentId) row["contentId"] = *a.contentId;
    out.push_back(std::move(row));
  }
  return out;
}

Result<Json> assemble(const Json& json) {
  Reader args(json);
  std::string body = args.string("body");
  std::optional<send::Earlier> original;
  bool outlook = false;
  if (args.has("forward")) {
    const Reader forward = args.object("forward");
    outlook = forward.boolean("outlook");
    original = earlierOf(forward.object("original"));
    // `body` itself is replaced, so everything below works on the shortened text, including the
    // search for image markers at the end. The original is kept apart so that it can be added
    // again later.
    body = send::forwardIntro(body, send::plainText(*original));
  }
  std::optional<send::SignatureForms> signature;
  if (args.has("signature")) {
    const Reader s = args.object("signature");
    signature = send::SignatureForms{s.string("text"), s.string("html")};
  }
  auto bodies = send::assemble(body, signature);
  // Comes after the bodies are assembled, so the signature belongs to the typed part and not to
  // the forwarded mail. With `outlook` set the original is not added here, because the service
  // attaches it.
  if (original && !outlook) bodies = send::withForwardedOriginal(bodies, *original, languageOf(args));
  // The attachments are checked against the typed body with its markers, not against
  // `bodies.text`, where the markers have already become "[afbeelding]" texts.
  return Json{{"bodyText", bodies.text},
              {"bodyHtml", bodies.html},
              {"attachments", attachmentsJson(send::attachmentsToSend(body, attachmentsOf(args)))}};
}

Result<Json> history(const Json& json) {
  Reader args(json);
  send::HistoryInput in;
  in.body = args.string("body");
  // These two lists hold plain address strings, unlike the participants of a thread message, which
  // are objects with an "email" key.
  for (const auto& v : args.array("self")) in.self.push_back(v.get<std::string>());
  for (const auto& v : args.array("recipients")) in.recipients.push_back(v.get<std::string>());
  const auto& list = args.array("thread");
  for (std::size_t i = 0; i < list.size(); ++i) in.thread.push_back(earlierOf(args.element("thread", list, i)));
  // Stays empty when the caller names no anchor, so `send::withHistory` can tell that apart from
  // an id.
  in.anchorId = args.optString("anchorId");
  in.outlook = args.boolean("outlook");
  in.language = languageOf(args);
  const auto out = send::withHistory(in);
  return Json{{"body", out.body}, {"added", out.added}, {"replaceReplyQuote", out.replaceReplyQuote}};
}

Result<Json> keptDraft(const Json& json) {
  Reader args(json);
  send::KeptDraft d;
  d.id = args.string("id");
  d.accountId = args.string("accountId");
  d.inReplyToMailId = args.optString("inReplyToMailId");
  // Recipients and attachments are handed on as JSON, just as they came, so a display name is
  // kept. The compose dialog's draft instead starts from typed text that still has to be split
  // into addresses.
  d.to = args.array("to");
  d.cc = args.array("cc", true);
  d.subject = args.string("subject");
  d.bodyText = args.string("bodyText");
  d.attachments = args.array("attachments", true);
  d.savedAt = args.string("savedAt");
  // Its presence alone makes the draft "scheduled"; without it the draft is one being edited.
  d.scheduledAt = args.optString("scheduledAt");
  return send::keptDraft(d);
}

Result<Json> modalDraft(const Json& json) {
  Reader args(json);
  send::ModalDraft d;
  d.id = args.string("id");
  d.accountId = args.string("accountId");
  d.inReplyToMailId = args.optString("inReplyToMailId");
  // A field that is left out reads as empty text and so counts as not written when
  // `send::modalDraft` decides whether there is anything to keep.
  d.toText = args.optString("toText").value_or("");
  d.ccText = args.optString("ccText").value_or("");
  d.subject = args.optString("subject").value_or("");
  d.body = args.optString("body").value_or("");
  d.attachments = args.array("attachments", true);
  d.savedAt = args.string("savedAt");
  auto draft = send::modalDraft(d);
  // An empty dialog is answered with null and not with an error, which is why the output shape
  // below is nullable.
  return draft ? *draft : Json(nullptr);
}

}  // namespace

void registerSendFunctions(Registry& r) {
  const Shape people = array(md::participantShape());
  const Shape attachments = array(md::attachmentShape());
  // The limits named in these descriptions, such as four addresses, 7 days or 28 seconds, are
  // plain text. They do not follow the constants in `send`, so a changed constant needs a changed
  // description.
  r.add("send.assemble",
        {"the text and HTML bodies of a typed mail: the signature added once, inline image markers "
         "as cid images (text: \"[afbeelding: name]\"), a forward's quoted original taken off and, "
         "unless the service attaches it, appended under a header; inline images no longer in the "
         "text go as ordinary attachments",
         object({{"body", string()},
                 opt("signature", object({{"text", string()}, {"html", string()}})),
                 opt("forward", object({{"outlook", boolean()}, {"original", quotedShape()}})),
                 opt("attachments", attachments),
                 opt("language", languageShape())}),
         object({{"bodyText", string()}, {"bodyHtml", string()}, {"attachments", attachments}})},
        assemble);
  r.add("send.history",
        {"a reply's body with the thread's earlier messages (12 at most up to the anchor, newest "
         "first, bodies cut at 8000 characters) when a recipient was not in the thread",
         object({{"body", string()},
                 {"self", array(string())},
                 {"recipients", array(string())},
                 {"thread", array(quotedShape())},
                 opt("anchorId", string()),
                 {"outlook", boolean()},
                 opt("language", languageShape())}),
         object({{"body", string()}, {"added", boolean()}, {"replaceReplyQuote", boolean()}})},
        history);
  r.add("send.replyAllWarning",
        {"the question before sending to more than four addresses; null when not asked",
         object({{"to", integer()}, {"cc", integer()}, {"enabled", boolean()}, opt("language", languageShape())}),
         string().orNull()},
        [](const Json& json) -> Result<Json> {
          Reader args(json);
          // A negative count is raised to 0 before the cast. Cast directly, -1 would become the
          // largest `size_t` and distort the total that is compared with the threshold.
          auto text = send::replyAllWarning(static_cast<std::size_t>(std::max<std::int64_t>(0, args.integer("to"))),
                                            static_cast<std::size_t>(std::max<std::int64_t>(0, args.integer("cc"))),
                                            args.boolean("enabled"), languageOf(args));
          return text ? Json(*text) : Json(nullptr);
        });
  r.add("send.laterPlan",
        {"send later: \"now\" unless the time is more than a second ahead, \"refused\" beyond 7 "
         "days, else the wait and how long its notice shows (28 s at most)",
         object({{"now", number()}, {"sendAt", number()}}),
         object({{"kind", listed({"now", "refused", "later"})}, {"delayMs", number()}, {"noticeMs", number()}})},
        [](const Json& json) -> Result<Json> {
          Reader args(json);
          // The times arrive as JSON numbers and lose any fraction of a millisecond in the cast:
          // 1500.9 becomes 1500.
          const auto plan = send::planLater(static_cast<std::int64_t>(args.number("now")),
                                            static_cast<std::int64_t>(args.number("sendAt")));
          // Every kind other than later and refused comes out as "now", so a new kind needs its
          // own case here and a place in the list of the output shape.
          const char* kind = plan.kind == send::LaterPlan::Kind::Later     ? "later"
                             : plan.kind == send::LaterPlan::Kind::Refused ? "refused"
                                                                           : "now";
          return Json{{"kind", kind}, {"delayMs", plan.delayMs}, {"noticeMs", plan.noticeMs}};
        });
  r.add("send.failureNotice",
        {"the notice after a failed send: throttling as it came, a lost connection, else the "
         "error's first 200 characters; then whether the draft was kept",
         object({{"error", string()}, {"draftSaved", boolean()}, opt("language", languageShape())}), string()},
        [](const Json& json) -> Result<Json> {
          Reader args(json);
          return Json(send::failureNotice(args.string("error"), args.boolean("draftSaved"), languageOf(args)));
        });
  // The shape of the result is shared with "send.modalDraft", so whoever reads a draft need not
  // know which of the two made it.
  r.add("send.keptDraft",
        {"the draft a send keeps of its mail: the typed text trimmed, its HTML escaped with line "
         "breaks; scheduled while it waits to go out at `scheduledAt`",
         object({{"id", string()},
                 {"accountId", string()},
                 opt("inReplyToMailId", string()),
                 {"to", people},
                 opt("cc", people),
                 {"subject", string()},
                 {"bodyText", string()},
                 opt("attachments", attachments),
                 {"savedAt", string()},
                 opt("scheduledAt", string())}),
         draftShape()},
        keptDraft);
  r.add("send.modalDraft",
        {"the draft the compose dialog saves on closing; null when nothing was written",
         object({{"id", string()},
                 {"accountId", string()},
                 opt("inReplyToMailId", string()),
                 opt("toText", string()),
                 opt("ccText", string()),
                 opt("subject", string()),
                 opt("body", string()),
                 opt("attachments", attachments),
                 {"savedAt", string()}}),
         draftShape().orNull()},
        modalDraft);
  r.add("send.base64Size",
        {"the size of the bytes a base64 text holds (padding does not count)",
         object({{"base64", string()}}), number()},
        [](const Json& json) -> Result<Json> {
          // Four base64 characters hold three bytes, less one for each "=" at the end: "TWE="
          // holds 2 bytes and "TQ==" holds 1.
          return Json(drafts::decodedSize(Reader(json).string("base64")));
        });
}

}  // namespace tarvel::bridge::detail
