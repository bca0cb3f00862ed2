/*
 * Offers the message reading functions to clients of the bridge: thread headers and message
 * stacks, tracker detection, links, inline images and the size of the message frame. Each entry
 * pairs a described argument and result shape with a small lambda that reads the JSON, calls the
 * reading library and wraps the answer. The helpers at the top do the conversions that several
 * entries share. Nothing is kept between calls, so clients pass in the state they hold, such as
 * the expanded messages or the current frame height. Functions that take a list answer by
 * position, so the order and length of their results matter.
 */
#include "../bridge/modules.hpp"
#include "tarvel/bridge/args.hpp"
#include "tarvel/demo/mailbox.hpp"
#include "tarvel/reading/render.hpp"
#include "tarvel/reading/view.hpp"
#include "tarvel/text/utf.hpp"
#include "tarvel/time/iso.hpp"

namespace tarvel::bridge::detail {
namespace {

// Copies the texts out in order. An element that is not a string makes the JSON library throw, so
// this is for fields whose shape declares a list of strings.
std::vector<std::string> strings(const Reader& args, std::string_view field) {
  std::vector<std::string> out;
  for (const auto& v : args.array(field)) out.push_back(v.get<std::string>());
  return out;
}

Json orNull(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }

// Shared by reading.matchInlineImages and reading.orphanImage. It describes the fields that
// attachments() below reads, so the two have to change together.
Shape attachmentShape() {
  return object({{"id", string()},
                 opt("filename", string()),
                 opt("mimeType", string()),
                 opt("contentId", string()),
                 opt("sizeBytes", number()),
                 opt("isInline", boolean()),
                 opt("inlineLooking", boolean())})
      .named("InlineCandidate");
}

// Missing optional fields become "", 0 or false, so past this point an unknown size looks the same
// as a size of 0. The size is read as a number and loses any fraction in the cast.
std::vector<reading::InlineAttachment> attachments(const Reader& args) {
  std::vector<reading::InlineAttachment> out;
  const auto& list = args.array("attachments");
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Reader a = args.element("attachments", list, i);
    out.push_back({a.string("id"), a.optString("filename").value_or(""),
                   a.optString("mimeType").value_or(""), a.optString("contentId").value_or(""),
                   a.has("sizeBytes") ? static_cast<std::int64_t>(a.number("sizeBytes")) : 0,
                   a.optBoolean("isInline").value_or(false),
                   a.optBoolean("inlineLooking").value_or(false)});
  }
  return out;
}

Shape contactShape() {
  return object({{"email", string()}, opt("name", string())});
}

std::vector<reading::Contact> contacts(const Reader& args, std::string_view field) {
  std::vector<reading::Contact> out;
  const auto& list = args.array(field, true);
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Reader c = args.element(field, list, i);
    // The name stays optional instead of becoming "", so that the reading code can see that none
    // was given and show the address.
    out.push_back({c.string("email"), c.optString("name")});
  }
  return out;
}

// Without a known mailbox address the demo user's stands in.
std::vector<bool> sentByMe(const Reader& args) {
  // The trimming serves only to detect a blank value: "  " is replaced by the demo address, while
  // a real address is passed on with any blanks around it.
  std::string mailbox = args.optString("mailbox").value_or("");
  if (text::trim(mailbox).empty()) mailbox = std::string(demo::userAddress());
  return reading::sentByMe(strings(args, "senders"), mailbox);
}

// The switch has no default, so a compiler can warn when an outcome is added without a name.
// Failed leaves through the break to the shared return, which also covers a value outside the
// enum.
std::string outcomeName(reading::UnsubscribeOutcome outcome) {
  switch (outcome) {
    case reading::UnsubscribeOutcome::Sent: return "sent";
    case reading::UnsubscribeOutcome::Refused: return "refused";
    case reading::UnsubscribeOutcome::NotSent: return "notSent";
    case reading::UnsubscribeOutcome::Failed: break;
  }
  return "failed";
}

// Whatever is not one of the three tested names becomes Expand, including a misspelt one. The step
// names listed in the shape of reading.stepExpanded must therefore stay equal to the literals
// here.
reading::StackStep stackStep(const std::string& name) {
  if (name == "next") return reading::StackStep::Next;
  if (name == "previous") return reading::StackStep::Previous;
  if (name == "collapse") return reading::StackStep::Collapse;
  return reading::StackStep::Expand;
}

// Reading is the fallback for every other name, so a new viewport needs a test here as well as a
// place in the list of reading.frameHeight; otherwise it would silently get the bounds of Reading.
reading::Viewport viewport(const std::string& name) {
  if (name == "compact") return reading::Viewport::Compact;
  if (name == "forward") return reading::Viewport::Forward;
  if (name == "thread") return reading::Viewport::Thread;
  return reading::Viewport::Reading;
}

}  // namespace

// Holds the entries for the thread view and its messages, apart from those about the content of
// the mail. It is static because it stands outside the unnamed namespace, and it is called from
// registerReadingFunctions.
static void registerReadingViewFunctions(Registry& r) {
  r.add("reading.subtitle",
        {"the thread header's subtitle: the latest snippet with entities decoded and blanks "
         "collapsed, else the participants' names (addresses where no name) joined with \", \"",
         object({{"snippet", string()}, opt("participants", array(contactShape()))}), string()},
        [](const Json& json) -> Result<Json> {
          Reader args(json);
          return Json(reading::subtitle(args.string("snippet"), contacts(args, "participants")));
        });
  r.add("reading.collapsedSnippets",
        {"each collapsed message's preview: at most 28 words, cut to 157 characters and \"…\" "
         "beyond 160, \"(Geen tekstvoorbeeld)\" when empty",
         object({{"bodyTexts", array(string())}}), array(string())},
        [](const Json& json) -> Result<Json> {
          Json out = Json::array();
          // The loop keeps the vector returned by strings() alive. The temporary Reader may be
          // gone by then, which does no harm because the vector holds copies of the texts.
          for (const auto& t : strings(Reader(json), "bodyTexts")) out.push_back(reading::collapsedSnippet(t));
          return out;
        });
  r.add("reading.contactList",
        {"contacts as \"Naam <adres>\" (the address alone without a name) joined with \", \"",
         object({{"contacts", array(contactShape())}}), string()},
        [](const Json& json) -> Result<Json> {
          return Json(reading::contactList(contacts(Reader(json), "contacts")));
        });
  r.add("reading.sentByMe",
        {"for each sender address: is it the mailbox's own (trimmed, any case); without a known "
         "mailbox address the demo user's stands in",
         object({{"senders", array(string())}, opt("mailbox", string())}), array(boolean())},
        [](const Json& json) -> Result<Json> {
          Json out = Json::array();
          // A vector<bool> hands out proxies for packed bits, not real booleans. Declaring the
          // loop variable as bool converts each one before it goes into the JSON.
          for (bool b : sentByMe(Reader(json))) out.push_back(b);
          return out;
        });
  r.add("reading.latestInbound",
        {"the index of the last message not sent by the user (searched from the end); null when "
         "every message is the user's",
         object({{"senders", array(string())}, opt("mailbox", string())}), integer().orNull()},
        [](const Json& json) -> Result<Json> {
          // Builds on the same per-sender answer as reading.sentByMe, so the two cannot disagree
          // about who the user is. For the senders other, user, user the answer is 0, the index
          // counted from the start even though the search runs from the end.
          const auto at = reading::latestInbound(sentByMe(Reader(json)));
          return at ? Json(*at) : Json(nullptr);
        });
  r.add("reading.timeLabels",
        {"each message time as the thread shows it: the list's relative time, \" · week \" and "
         "the ISO week of the local date; empty for an unreadable time",
         object({{"times", array(string())}, {"now", number()}}), array(string())},
        [](const Json& json) -> Result<Json> {
          Reader args(json);
          const auto now = static_cast<std::int64_t>(args.number("now"));
          Json out = Json::array();
          for (const auto& t : strings(args, "times")) {
            const auto ms = time::parseIso(t);
            // An unreadable time still adds an empty text, because skipping it would shift every
            // later label onto the wrong message.
            out.push_back(ms.ok() ? reading::timeLabel(ms.value(), now) : std::string());
          }
          return out;
        });
  r.add("reading.unsubscribeOutcome",
        {"what an unsubscribe really did: sent only when the service reports a request that went "
         "out; refused when one was tried and failed; notSent when none was tried; failed when "
         "the call failed (no report) or the service answered not ok",
         object({opt("report", object({opt("ok", boolean()),
                                       opt("unsubscribeAttempted", boolean()),
                                       opt("unsubscribeOk", boolean())})
                                   .open())}),
         listed({"sent", "refused", "notSent", "failed"})},
        [](const Json& json) -> Result<Json> {
          Reader args(json);
          // Without a report this keeps its constructed value, which stands for a call that
          // failed. The leading true set below is what marks that a report did arrive.
          reading::UnsubscribeReport report;
          if (args.has("report")) {
            const Reader r = args.object("report");
            // The values follow the field order of UnsubscribeReport, and since all four are
            // booleans a mix-up would still compile. Missing flags count as false: a report with
            // just ok true says that no request was tried, which is "notSent".
            report = {true, r.optBoolean("ok").value_or(false),
                      r.optBoolean("unsubscribeAttempted").value_or(false),
                      r.optBoolean("unsubscribeOk").value_or(false)};
          }
          return Json(outcomeName(reading::unsubscribeOutcome(report)));
        });
  r.add("reading.forwardSubject",
        {"the subject of a forward: as it is when it starts with \"Fwd:\", else with \"Fwd: \" "
         "in front",
         object({{"subject", string()}}), string()},
        [](const Json& json) -> Result<Json> {
          return Json(reading::forwardSubject(Reader(json).string("subject")));
        });
  r.add("reading.isoWeek",
        {"the ISO-8601 week number of the local date of a time; null when unreadable",
         object({{"time", string()}}), integer().orNull()},
        [](const Json& json) -> Result<Json> {
          auto week = reading::isoWeek(Reader(json).string("time"));
          return week ? Json(*week) : Json(nullptr);
        });
  r.add("reading.isNewsletter",
        {"a newsletter: the label \"newsletter\" or a subject with the whole word newsletter, "
         "nieuwsbrief, digest or wekelijks",
         object({opt("labels", array(string())), {"subject", string()}}), boolean()},
        [](const Json& json) -> Result<Json> {
          Reader args(json);
          // Without labels the list stays empty and the subject alone decides.
          std::vector<std::string> labels;
          if (args.has("labels")) labels = strings(args, "labels");
          return Json(reading::isNewsletter(labels, args.string("subject")));
        });
  r.add("reading.confidenceTone",
        {"a suggestion's confidence as a tone: high from 80, mid from 50, else low",
         object({{"confidence", number()}}), listed({"high", "mid", "low"})},
        [](const Json& json) -> Result<Json> {
          return Json(reading::confidenceTone(Reader(json).number("confidence")));
        });
  r.add("reading.stepExpanded",
        {"the expanded message indexes after a step (next / previous expand the first / last "
         "collapsed one); the last message expands again when none would be left",
         object({{"count", integer()},
                 {"expanded", array(integer())},
                 {"step", listed({"next", "previous", "expand", "collapse"})},
                 opt("index", integer())}),
         array(integer())},
        [](const Json& json) -> Result<Json> {
          Reader args(json);
          std::vector<int> expanded;
          for (const auto& v : args.array("expanded")) expanded.push_back(v.get<int>());
          // An index of -1 stands for no index given. That suits next and previous, which find
          // their message themselves, while expand and collapse need a real index from the caller.
          return Json(reading::stepExpanded(static_cast<int>(args.integer("count")), expanded,
                                            stackStep(args.string("step")),
                                            args.has("index") ? static_cast<int>(args.integer("index")) : -1));
        });
}

// The entry point for all reading functions: it adds the thread view entries first and then those
// that work on the content of a mail.
void registerReadingFunctions(Registry& r) {
  registerReadingViewFunctions(r);
  r.add("reading.trackerReport",
        {"trackers counted in a message's HTML and text (pixel tags, tracking links, known "
         "services) and the services found; removes nothing",
         object({{"bodyHtml", string()}, {"bodyText", string()}}),
         object({{"count", integer()}, {"domains", array(string())}})},
        [](const Json& json) -> Result<Json> {
          Reader args(json);
          auto report = reading::trackerReport(args.string("bodyHtml"), args.string("bodyText"));
          return Json{{"count", report.count}, {"domains", report.domains}};
        });
  r.add("reading.stripPixelTags",
        {"the HTML without its pixel-sized <img> tags (width or height 1, or a 1px style)",
         object({{"html", string()}}), string()},
        [](const Json& json) -> Result<Json> {
          return Json(reading::stripPixelTags(Reader(json).string("html")));
        });
  r.add("reading.trackingUrls",
        {"for each address: does it lie on a tracking host or path",
         object({{"urls", array(string())}}), array(boolean())},
        [](const Json& json) -> Result<Json> {
          Json out = Json::array();
          for (const auto& u : strings(Reader(json), "urls")) out.push_back(reading::isTrackingUrl(u));
          return out;
        });
  // The result has one entry per href, with null for a link that must not be opened. The client
  // can thus apply the answers by index and take the address off the links that got null.
  r.add("reading.links",
        {"each link's address as it may be opened (http/https kept, \"//\" and \"www.\" completed, "
         "relative ones resolved against `base`); null for empty, \"#\", dangerous schemes or "
         "unresolvable ones",
         object({{"hrefs", array(string())}, opt("base", string())}), array(string().orNull())},
        [](const Json& json) -> Result<Json> {
          Reader args(json);
          const auto base = args.optString("base");
          Json out = Json::array();
          // `base` is passed on as an optional, so relative links without a base are left to
          // normaliseHref, which by the description above gives null for what it cannot resolve.
          for (const auto& h : strings(args, "hrefs")) out.push_back(orNull(reading::normaliseHref(h, base)));
          return out;
        });
  r.add("reading.dangerousSchemes",
        {"for each address: does it use javascript:, data:, vbscript:, cid: or mid: (read as a "
         "browser reads it)",
         object({{"hrefs", array(string())}}), array(boolean())},
        [](const Json& json) -> Result<Json> {
          Json out = Json::array();
          for (const auto& h : strings(Reader(json), "hrefs")) out.push_back(reading::hasDangerousScheme(h));
          return out;
        });
  r.add("reading.baseUrl",
        {"the base address of a mail: the first base element's href found in the document "
         "(`documentHref`) when given, else the first <base href> in the raw text; only "
         "absolute http(s) addresses",
         object({{"html", string()}, opt("documentHref", string())}), string().orNull()},
        [](const Json& json) -> Result<Json> {
          Reader args(json);
          // A given `documentHref` settles the matter: when acceptBase refuses it the answer is
          // null, and the raw HTML is not searched as a second chance. An empty text counts as
          // given too, so a client that found no base element has to leave the field out.
          if (auto href = args.optString("documentHref")) return orNull(reading::acceptBase(*href));
          return orNull(reading::baseFromText(args.string("html")));
        });
  r.add("reading.inlinePlan",
        {"whether to resolve inline images, whether to ask the provider once for the message's "
         "content again, and whether the HTML refers to exactly one content id",
         object({{"html", string()}, {"attachmentCount", integer()}, {"expectInline", boolean()}}),
         object({{"resolve", boolean()}, {"refetch", boolean()}, {"singleContentId", boolean()}})},
        [](const Json& json) -> Result<Json> {
          Reader args(json);
          // The count is raised to at least 0 before the cast, because -1 as a size_t would become
          // an enormous number of attachments.
          auto plan = reading::inlinePlan(args.string("html"),
                                          static_cast<std::size_t>(std::max<std::int64_t>(0, args.integer("attachmentCount"))),
                                          args.boolean("expectInline"));
          return Json{{"resolve", plan.resolve}, {"refetch", plan.refetch},
                      {"singleContentId", plan.singleContentId}};
        });
  // The answers stand in the order of the targets, with null where no attachment fits. Since an
  // attachment serves one target, the order of the targets can decide which of them gets it, so
  // send them in document order. `singleContentId` is the flag that reading.inlinePlan answers
  // under the same name.
  r.add("reading.matchInlineImages",
        {"for each cid: target in document order, the id of the attachment that shows it (by "
         "content id, by name, then the one likely image); each attachment serves one target",
         object({{"targets", array(string())},
                 {"attachments", array(attachmentShape())},
                 {"singleContentId", boolean()}}),
         array(string().orNull())},
        [](const Json& json) -> Result<Json> {
          Reader args(json);
          Json out = Json::array();
          for (const auto& m : reading::matchInlineImages(strings(args, "targets"), attachments(args),
                                                          args.boolean("singleContentId")))
            out.push_back(orNull(m));
          return out;
        });
  r.add("reading.inlineLooking",
        {"for each attachment: is it an image of the mail's layout (marked inline, a generated or "
         "Outlook name, a small image without a real file name) rather than an attached file",
         object({{"attachments", array(object({opt("filename", string()),
                                               opt("mimeType", string()),
                                               opt("sizeBytes", number()),
                                               opt("isInline", boolean())})
                                           .open())}}),
         array(boolean())},
        [](const Json& json) -> Result<Json> {
          Reader args(json);
          Json out = Json::array();
          // The list is read here and not through attachments(), because that helper demands an id
          // and the shape of this function has none. The defaults for missing fields are the same
          // and should stay so, or the same attachment would be judged on different values in
          // different functions.
          const auto& list = args.array("attachments");
          for (std::size_t i = 0; i < list.size(); ++i) {
            const Reader a = args.element("attachments", list, i);
            out.push_back(reading::inlineLooking(
                a.optString("filename").value_or(""), a.optString("mimeType").value_or(""),
                a.has("sizeBytes") ? static_cast<std::int64_t>(a.number("sizeBytes")) : 0,
                a.optBoolean("isInline").value_or(false)));
          }
          return out;
        });
  r.add("reading.orphanImage",
        {"for a mail without a real image: the largest image attachment that is not "
         "inline-looking and is marked inline or at least 30000 bytes",
         object({{"attachments", array(attachmentShape())}}), string().orNull()},
        [](const Json& json) -> Result<Json> {
          // attachments() turns a missing `inlineLooking` into false, so an image sent without
          // that flag is not held back as part of the layout. Clients should fill the flag in
          // before they ask.
          return orNull(reading::orphanImage(attachments(Reader(json))));
        });
  r.add("reading.frameHeight",
        {"the message frame's height: the measured content + 8 within the viewport's bounds; a "
         "change of 8 px or less keeps `current`",
         object({{"viewport", listed({"reading", "thread", "compact", "forward"})},
                 {"windowHeight", integer()},
                 {"measured", integer()},
                 opt("current", integer())}),
         integer()},
        [](const Json& json) -> Result<Json> {
          Reader args(json);
          // Stays empty for the first measurement, when there is no height to hold on to. By the
          // rule described above, a measured 600 asks for 608; with a current height of 604 the
          // change is 4 px, so 604 is kept and the frame does not jitter.
          std::optional<int> current;
          if (args.has("current")) current = static_cast<int>(args.integer("current"));
          return Json(reading::frameHeight(viewport(args.string("viewport")),
                                           static_cast<int>(args.integer("windowHeight")),
                                           static_cast<int>(args.integer("measured")), current));
        });
}

}  // namespace tarvel::bridge::detail
