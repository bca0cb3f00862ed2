/*
 * Makes the composer's functions callable by name with JSON in and out. Each registration pairs a
 * description and the shapes of argument and result with a handler, which reads its fields through
 * a Reader, calls into tarvel::compose and builds the JSON reply. The shape builders and
 * converters at the top are shared by the handlers, so a change to one reaches several functions.
 * registerComposeFunctions adds the three groups to the registry; the handlers capture nothing and
 * keep nothing between calls.
 */
#include "../bridge/modules.hpp"
#include "tarvel/bridge/args.hpp"
#include "tarvel/compose/editing.hpp"
#include "tarvel/compose/meeting.hpp"
#include "tarvel/compose/recipients.hpp"

namespace tarvel::bridge::detail {
namespace {

using compose::Contact;

// Has to agree with contactOf, which reads this form, and contactJson, which writes it: a field
// added here needs both.
Shape contactShape() {
  return object({{"email", string()}, opt("name", string())}).named("ComposeContact");
}
Shape partiesShape() {
  return object({{"from", contactShape()},
                 opt("to", array(contactShape())),
                 opt("cc", array(contactShape()))})
      .named("MessageParties");
}
// Mirrors editJson. The two positions are UTF-16 units, counted in the new text and not in the one
// that was sent.
Shape editShape() {
  return object({{"text", string()}, {"selectionStart", integer()}, {"selectionEnd", integer()}})
      .named("TextEdit");
}

// Used for both input and output of compose.autocomplete: count and lastUsedAt may be absent going
// in, but are written for each suggestion coming out.
Shape knownShape() {
  return object({{"email", string()},
                 opt("name", string()),
                 opt("count", number()),
                 opt("lastUsedAt", number())})
      .named("KnownContact");
}

Contact contactOf(const Reader& c) { return {c.string("email"), c.optString("name")}; }

// Passes `true` to args.array, as the other reads of optional lists here do; the required
// "contacts", "sent" and "picks" lists are read without it. The order of the list is kept.
std::vector<Contact> contacts(const Reader& args, std::string_view field) {
  std::vector<Contact> out;
  const auto& list = args.array(field, true);
  for (std::size_t i = 0; i < list.size(); ++i) out.push_back(contactOf(args.element(field, list, i)));
  return out;
}

// Takes each element as a string without a Reader around it, so it suits only fields whose shape
// is array(string()).
std::vector<std::string> strings(const Reader& args, std::string_view field) {
  std::vector<std::string> out;
  for (const auto& v : args.array(field, true)) out.push_back(v.get<std::string>());
  return out;
}

// The values fill the struct by position, so sender, To and Cc must stay in this order; the two
// lists have the same type and a swap would still compile.
compose::MessageParties parties(const Reader& m) {
  return {contactOf(m.object("from")), contacts(m, "to"), contacts(m, "cc")};
}

// A contact without a name gets no "name" key at all, in line with the optional field in
// contactShape.
Json contactJson(const Contact& c) {
  Json out{{"email", c.email}};
  if (c.name) out["name"] = *c.name;
  return out;
}
Json contactsJson(const std::vector<Contact>& list) {
  // Begins as an array so that an empty list is answered as [] and not as null.
  Json out = Json::array();
  for (const auto& c : list) out.push_back(contactJson(c));
  return out;
}
Json editJson(const compose::Edit& e) {
  return {{"text", e.text}, {"selectionStart", e.selectionStart}, {"selectionEnd", e.selectionEnd}};
}

// Any name other than the two tested counts as a plain reply. The spellings must match those in
// the listed() shapes of compose.recipients and compose.subject.
compose::Mode modeOf(const std::string& name) {
  if (name == "forward") return compose::Mode::Forward;
  if (name == "replyAll") return compose::Mode::ReplyAll;
  return compose::Mode::Reply;
}

// A negative position becomes 0, because casting it would give a huge unsigned number. One past
// the end needs no check here, as byteAt clamps it to the end of the text.
std::size_t position(const Reader& args, std::string_view field) {
  const auto n = args.integer(field);
  return n < 0 ? 0 : static_cast<std::size_t>(n);
}

// The functions for the address fields. They work on the raw text of a field, so the caller need
// not split it first, and only compose.recipients combines fields with the messages of a thread.
void registerRecipientFunctions(Registry& r) {
  r.add("compose.parseRecipients",
        {"a recipient field's free text as addresses: split at commas, semicolons and blanks, "
         "lower-cased, only pieces shaped text@text.text, each once in first order",
         object({{"text", string()}}), array(string())},
        [](const Json& json) -> Result<Json> {
          return Json(compose::parseRecipients(Reader(json).string("text")));
        });
  // Takes the same field text as compose.parseRecipients, so a caller can show what was typed
  // wrongly next to what was accepted.
  r.add("compose.invalidRecipients",
        {"the pieces of a recipient field that are no address, as typed",
         object({{"text", string()}}), array(string())},
        [](const Json& json) -> Result<Json> {
          return Json(compose::invalidRecipients(Reader(json).string("text")));
        });
  r.add("compose.pastedRecipients",
        {"pasted text for a recipient field: each \"Name <address>\" entry as its address, "
         "joined by \", \"; text without one unchanged",
         object({{"text", string()}}), string()},
        [](const Json& json) -> Result<Json> {
          return Json(compose::pastedRecipients(Reader(json).string("text")));
        });
  r.add("compose.autocomplete",
        {"the address being typed at the end of the field and at most six contacts for it "
         "(address starting with it first, then more used, then more recent); addresses already "
         "in the field left out",
         object({{"value", string()},
                 {"contacts", array(knownShape())}}),
         object({{"token", string()}, {"suggestions", array(knownShape())}})},
        [](const Json& json) -> Result<Json> {
          Reader args(json);
          std::vector<compose::KnownContact> known;
          const auto& list = args.array("contacts");
          for (std::size_t i = 0; i < list.size(); ++i) {
            // The field name and index go along with the element, so the Reader knows which entry
            // of the list it stands for.
            const Reader c = args.element("contacts", list, i);
            known.push_back({c.string("email"), c.optString("name"),
                             c.has("count") ? c.number("count") : 0,
                             c.has("lastUsedAt") ? c.number("lastUsedAt") : 0});
          }
          // Read once and used for both the suggestions and the token, so the two answers describe
          // the same text.
          const std::string value = args.string("value");
          Json found = Json::array();
          for (const auto& c : compose::suggestions(value, known)) {
            Json row{{"email", c.email}, {"count", c.count}, {"lastUsedAt", c.lastUsedAt}};
            // Left out when there is no name, since the shape allows a missing name but not null.
            if (c.name) row["name"] = *c.name;
            found.push_back(row);
          }
          return Json{{"token", compose::currentToken(value)}, {"suggestions", found}};
        });
  r.add("compose.pickSuggestion",
        {"the field's text after picking an address: it takes the place of an unfinished token, "
         "else it is appended; \", \" follows",
         object({{"value", string()}, {"email", string()}}), string()},
        [](const Json& json) -> Result<Json> {
          Reader args(json);
          // Both arguments are text, so their order matters: first the field as it stands, then
          // the picked address.
          return Json(compose::pickSuggestion(args.string("value"), args.string("email")));
        });
  r.add("compose.recipients",
        {"the recipients of an answer or forward: the reply target (first valid sender not the "
         "user: anchor, other messages newest first, participants), the reply-all lists, the "
         "primary address, the recipient name and the final To and Cc with the Extra row",
         object({{"mode", listed({"reply", "replyAll", "forward"})},
                 {"self", string()},
                 opt("anchor", partiesShape()),
                 opt("othersNewestFirst", array(partiesShape())),
                 opt("participants", array(contactShape())),
                 opt("toText", string()),
                 opt("ccText", string()),
                 opt("extraText", string())}),
         object({{"target", contactShape().orNull()},
                 {"replyAllTo", array(contactShape())},
                 {"replyAllCc", array(contactShape())},
                 {"primary", string()},
                 {"name", string()},
                 {"to", array(contactShape())},
                 {"cc", array(contactShape())},
                 {"label", string()},
                 {"labelTooltip", string()}})},
        [](const Json& json) -> Result<Json> {
          Reader args(json);
          const std::string self = args.string("self");
          // Stays empty when no anchor is sent. That differs from an anchor with empty lists: it
          // decides below how the reply-all lists are made.
          std::optional<compose::MessageParties> anchor;
          if (args.has("anchor")) anchor = parties(args.object("anchor"));
          std::vector<compose::MessageParties> others;
          const auto& list = args.array("othersNewestFirst", true);
          // Nothing is sorted here; the caller has to send the messages newest first for the reply
          // target to come out as described.
          for (std::size_t i = 0; i < list.size(); ++i) {
            others.push_back(parties(args.element("othersNewestFirst", list, i)));
          }
          // Has to be known before the reply-all lists, which are built around it.
          const auto target = compose::replyTarget(anchor, others, contacts(args, "participants"), self);
          compose::RecipientInput in;
          in.mode = modeOf(args.string("mode"));
          // An absent field and an empty one look the same from here on.
          in.toText = args.optString("toText").value_or("");
          in.ccText = args.optString("ccText").value_or("");
          in.extraText = args.optString("extraText").value_or("");
          // Without an anchor there are no To and Cc to take over, so reply-all goes to the target
          // alone with an empty Cc. Without a target as well, both lists stay empty.
          if (anchor) in.replyAll = compose::replyAllLists(*anchor, self, target);
          else if (target) in.replyAll.to.push_back(*target);
          in.target = target;
          // Reads mode, texts, lists and target together, so `in` must be filled completely before
          // this call.
          const auto out = compose::finalRecipients(in);
          // A copy, because out.to is still needed unchanged for the reply. To comes before Cc,
          // and the label receives the people in that order.
          std::vector<Contact> everyone = out.to;
          everyone.insert(everyone.end(), out.cc.begin(), out.cc.end());
          const auto label = compose::replyAllLabel(everyone);
          // null tells the caller that no reply target was found, which the shape allows through
          // orNull().
          return Json{{"target", target ? contactJson(*target) : Json(nullptr)},
                      {"replyAllTo", contactsJson(in.replyAll.to)},
                      {"replyAllCc", contactsJson(in.replyAll.cc)},
                      {"primary", out.primary},
                      {"name", out.name},
                      {"to", contactsJson(out.to)},
                      {"cc", contactsJson(out.cc)},
                      {"label", label.text},
                      {"labelTooltip", label.tooltip}};
        });
  r.add("compose.ccSuggestions",
        {"\"Vaak meegenomen\": addresses that went along with the first To address at least "
         "twice in the given sent messages (50 at most), the three most frequent, without the "
         "hidden ones",
         object({{"firstTo", string()},
                 {"sent", array(object({opt("to", array(string())), opt("cc", array(string()))}))},
                 opt("hidden", array(string()))}),
         array(object({{"email", string()}, {"count", integer()}}))},
        [](const Json& json) -> Result<Json> {
          Reader args(json);
          std::vector<compose::SentMessage> sent;
          const auto& list = args.array("sent");
          for (std::size_t i = 0; i < list.size(); ++i) {
            const Reader m = args.element("sent", list, i);
            // Sent messages carry bare addresses here, not contacts with names, and either list
            // may be missing.
            sent.push_back({strings(m, "to"), strings(m, "cc")});
          }
          Json out = Json::array();
          // The thresholds and limits are applied inside compose::ccSuggestions; this handler
          // passes the whole list on and keeps the order of the answer.
          for (const auto& s : compose::ccSuggestions(args.string("firstTo"), sent, strings(args, "hidden"))) {
            out.push_back({{"email", s.email}, {"count", s.count}});
          }
          return out;
        });
}

// The functions on the subject and body text. Those that change a selection answer with a
// TextEdit, which the caller has to apply as a whole, since its positions fit only the text that
// comes with it.
void registerEditingFunctions(Registry& r) {
  r.add("compose.subject",
        {"a composer's subject: a forward's given one or \"Fwd: \" + the anchor's; a reply's "
         "given one, else \"Re: \" + the anchor's unless it starts with \"Re:\"",
         object({{"mode", listed({"reply", "replyAll", "forward"})},
                 opt("given", string()),
                 opt("anchorSubject", string()),
                 opt("threadSubject", string())}),
         string()},
        [](const Json& json) -> Result<Json> {
          Reader args(json);
          // Absent texts become empty ones, and an empty anchor subject makes way for the
          // thread's: with only threadSubject "Plan", a reply gets "Re: Plan".
          return Json(compose::subject(modeOf(args.string("mode")),
                                       args.optString("given").value_or(""),
                                       args.optString("anchorSubject").value_or(""),
                                       args.optString("threadSubject").value_or("")));
        });
  r.add("compose.initialBody",
        {"the body a composer opens with: the signature's text after a blank line unless the "
         "body is empty, it is a forward, the signature goes only on send, or it is there already",
         object({{"body", string()},
                 {"signatureText", string()},
                 {"forward", boolean()},
                 {"signatureOnSendOnly", boolean()}}),
         string()},
        [](const Json& json) -> Result<Json> {
          Reader args(json);
          // Either flag on its own is enough to return the body as it came.
          return Json(compose::initialBody(args.string("body"), args.string("signatureText"),
                                           args.boolean("forward"),
                                           args.boolean("signatureOnSendOnly")));
        });
  r.add("compose.inlineMarker",
        {"an inline image's marker \"![name](cid:id)\"; the name without brackets, parentheses "
         "and line breaks, \"afbeelding\" when nothing is left",
         object({{"filename", string()}, {"contentId", string()}}), string()},
        [](const Json& json) -> Result<Json> {
          Reader args(json);
          // Only the file name is tidied; contentId goes into the marker as it is, so
          // compose.removeInlineMarkers needs exactly the same id to find it.
          return Json(compose::inlineMarker(args.string("filename"), args.string("contentId")));
        });
  r.add("compose.insertMarkers",
        {"inline image markers one per line in place of the selection (UTF-16 positions), on "
         "lines of their own; the caret after them",
         object({{"text", string()},
                 {"selectionStart", integer()},
                 {"selectionEnd", integer()},
                 {"markers", array(string())}}),
         editShape()},
        [](const Json& json) -> Result<Json> {
          Reader args(json);
          // A start of -1 counts as 0 and an end before the start as no selection, so odd
          // positions still give a valid insertion point.
          return editJson(compose::insertMarkers(args.string("text"), position(args, "selectionStart"),
                                                 position(args, "selectionEnd"), strings(args, "markers")));
        });
  r.add("compose.removeInlineMarkers",
        {"the text without the markers of one inline image (each with one following line "
         "break); runs of three or more line breaks become two",
         object({{"text", string()}, {"contentId", string()}}), string()},
        [](const Json& json) -> Result<Json> {
          Reader args(json);
          // An id that occurs in no marker removes none, but long runs of line breaks are
          // shortened all the same.
          return Json(compose::removeInlineMarkers(args.string("text"), args.string("contentId")));
        });
  r.add("compose.format",
        {"a plain-text tool on the selection (UTF-16 positions): bold wraps in \"**\", italic in "
         "\"_\", list toggles \"- \" on the selected lines, link inserts \"[text](url)\"",
         object({{"tool", listed({"bold", "italic", "list", "link"})},
                 {"text", string()},
                 {"selectionStart", integer()},
                 {"selectionEnd", integer()},
                 opt("url", string())}),
         editShape()},
        [](const Json& json) -> Result<Json> {
          Reader args(json);
          const std::string tool = args.string("tool");
          // Kept in a local because the edit functions take views, which need the text to outlive
          // the call.
          const std::string text = args.string("text");
          const auto start = position(args, "selectionStart");
          const auto end = position(args, "selectionEnd");
          // Bold and italic only add their markers, so a second call wraps again; the list tool is
          // the one that can undo itself.
          if (tool == "bold") return editJson(compose::wrapSelection(text, start, end, "**"));
          if (tool == "italic") return editJson(compose::wrapSelection(text, start, end, "_"));
          if (tool == "list") return editJson(compose::toggleList(text, start, end));
          // Only "link" is left of the four listed tools. Without a url the brackets are filled
          // and the parentheses stay empty, as in "[text]()".
          return editJson(compose::insertLink(text, start, end, args.optString("url").value_or("")));
        });
  r.add("compose.linkDefault",
        {"what the link prompt proposes: the selection when it starts with \"http\", else "
         "\"https://\"",
         object({{"selection", string()}}), string()},
        [](const Json& json) -> Result<Json> {
          return Json(compose::linkDefault(Reader(json).string("selection")));
        });
  r.add("compose.attachmentHolding",
        {"how a composer holds a file: refused above 25 MiB, as a data URL up to 256 KiB, else "
         "as an object URL",
         object({{"sizeBytes", number()}}), listed({"refused", "dataUrl", "objectUrl"})},
        [](const Json& json) -> Result<Json> {
          // No default case, so a compiler can warn when a new Holding is not handled. At the
          // edges, 262144 bytes is still "dataUrl" and 262145 is "objectUrl".
          switch (compose::attachmentHolding(Reader(json).number("sizeBytes"))) {
            case compose::Holding::Refused: return Json("refused");
            case compose::Holding::DataUrl: return Json("dataUrl");
            case compose::Holding::ObjectUrl: return Json("objectUrl");
          }
          // Reached only for a value outside the enum; it gives the handler a result on each path
          // and picks the strictest one.
          return Json("refused");
        });
}

// The functions for meetings and follow-ups. Times travel as JSON numbers in milliseconds and are
// cut to whole ones before use.
void registerMeetingFunctions(Registry& r) {
  r.add("compose.meetingDefaults",
        {"the meeting form's default times: tomorrow 10:00 to 10:30 local time (milliseconds)",
         object({{"now", number()}}), object({{"start", number()}, {"end", number()}})},
        [](const Json& json) -> Result<Json> {
          // The current time is an argument and is not read from a clock here, so a caller can ask
          // for the defaults of any moment.
          const auto [start, end] =
              compose::defaultMeetingTimes(static_cast<std::int64_t>(Reader(json).number("now")));
          return Json{{"start", start}, {"end", end}};
        });
  r.add("compose.meetLink",
        {"a video meeting address from ten random picks (each modulo 22 letters)",
         object({{"picks", array(integer())}}), string()},
        [](const Json& json) -> Result<Json> {
          // The random numbers come from the caller; none is drawn here, and their count is not
          // checked before they are passed on.
          std::vector<std::int64_t> picks;
          for (const auto& v : Reader(json).array("picks")) picks.push_back(v.get<std::int64_t>());
          return Json(compose::meetLink(picks));
        });
  r.add("compose.invitation",
        {"the invitation text a meeting adds to the mail: heading, title, the local date-time "
         "range, then the video link, the location and the attendees when present",
         object({{"title", string()},
                 {"start", number()},
                 {"end", number()},
                 opt("videoLink", string()),
                 opt("location", string()),
                 opt("attendees", array(contactShape()))}),
         string()},
        [](const Json& json) -> Result<Json> {
          Reader args(json);
          compose::Meeting m;
          m.title = args.string("title");
          m.start = static_cast<std::int64_t>(args.number("start"));
          m.end = static_cast<std::int64_t>(args.number("end"));
          // Link and location stay optional instead of turning into empty text, so absence is
          // still visible when the invitation is written. Missing attendees become an empty list.
          m.videoLink = args.optString("videoLink");
          m.location = args.optString("location");
          m.attendees = contacts(args, "attendees");
          return Json(compose::invitationText(m));
        });
  r.add("compose.followUpPicker",
        {"the follow-up button, its accessible label and the menu rows; `days` absent means the "
         "default, 0 means none",
         object({opt("days", integer()), {"defaultDays", integer()}, {"detailed", boolean()}}),
         object({{"button", string()},
                 {"ariaLabel", string()},
                 {"options", array(object({{"value", string()}, {"label", string()}, {"hint", string()}}))}})},
        [](const Json& json) -> Result<Json> {
          Reader args(json);
          // Kept optional because absent and 0 mean different things: filling in 0 for a missing
          // value would turn "use the default" into "no follow-up".
          std::optional<int> days;
          if (args.has("days")) days = static_cast<int>(args.integer("days"));
          const auto picker = compose::followUpPicker(
              days, static_cast<int>(args.integer("defaultDays")), args.boolean("detailed"));
          Json options = Json::array();
          for (const auto& o : picker.options) {
            // All three texts are written for each row, as the shape makes none of them optional.
            // The rows keep the picker's order.
            options.push_back({{"value", o.value}, {"label", o.label}, {"hint", o.hint}});
          }
          return Json{{"button", picker.button}, {"ariaLabel", picker.ariaLabel}, {"options", options}};
        });
}

}  // namespace

// The one function here visible outside the unnamed namespace. A new group of functions has to be
// called from it, or its names never reach the registry.
void registerComposeFunctions(Registry& r) {
  registerRecipientFunctions(r);
  registerEditingFunctions(r);
  registerMeetingFunctions(r);
}

}  // namespace tarvel::bridge::detail
