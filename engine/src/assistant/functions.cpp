/*
 * Registers the assistant's functions on the bridge in three groups: polishing text, the
 * /ai/messages protocol with local answers beside it, and reading threads for summaries, replies
 * and sensitivity. Each entry pairs argument and result shapes with a handler that decodes JSON
 * into assistant types, calls the assistant and encodes what comes back. A model call takes
 * several steps: a request function returns the body, and the caller later passes the answer to a
 * function that parses or finishes it. Nothing is remembered between those steps, so the caller
 * must supply all that the next one needs.
 */
#include "../bridge/modules.hpp"
#include "tarvel/assistant/offline.hpp"
#include "tarvel/assistant/polish.hpp"
#include "tarvel/assistant/prepare.hpp"
#include "tarvel/assistant/prompts.hpp"
#include "tarvel/assistant/reading.hpp"
#include "tarvel/bridge/args.hpp"

namespace tarvel::bridge::detail {
namespace {

namespace a = tarvel::assistant;

// Only id and the sender's email are required. decodeMail turns an absent optional text into an
// empty string, so the assistant cannot tell a missing subject from an empty one.
Shape mailShape() {
  return object({{"id", string()},
                 {"from", object({{"email", string()}, opt("name", string())})},
                 opt("subject", string()),
                 opt("bodyText", string()),
                 opt("bodyHtml", string()),
                 opt("receivedAt", string()),
                 opt("labels", array(string())),
                 opt("meetingType", string()),
                 opt("meetingWhen", string())})
      .named("AssistantMessage");
}
Shape summaryShape() {
  return object({{"text", string()},
                 {"generatedAt", string()},
                 {"modelVersion", string()},
                 {"confidence", integer()}})
      .named("AssistantThreadSummary");
}
Shape suggestionShape() {
  return object({{"summary", string()},
                 {"body", string()},
                 {"confidence", integer()},
                 opt("explanation", string())})
      .named("ReplySuggestion");
}
// orNull lets category be null, which the detectSensitivity handler writes when the verdict has
// none. The key itself is there either way.
Shape verdictShape() {
  return object({{"isSensitive", boolean()},
                 {"category",
                  listed({"financial", "government", "medical", "legal", "personal", "other"})
                      .orNull()},
                 {"reason", string()},
                 {"confidence", integer()}})
      .named("SensitivityVerdict");
}
// Each field may be left out; profileArg fills the gaps with empty strings and an empty list of
// closings.
Shape profileShape() {
  return object({opt("toneOfVoice", string()), opt("addressing", string()),
                 opt("averageLength", string()), opt("signature", string()),
                 opt("closings", array(string()))})
      .named("StyleProfile");
}
Shape slotShape() {
  return object({{"start", string()}, {"end", string()}, {"fullLabel", string()}})
      .named("FreeSlot");
}
// Optional like the profile's fields, but gaps keep the defaults of ReplySettings instead of
// becoming empty. locale is a free string here, not limited to the nl and en of localeShape.
Shape settingsShape() {
  return object({opt("tone", string()), opt("length", string()), opt("locale", string())})
      .named("ReplySettings");
}
Shape localeShape() { return listed({"nl", "en"}); }
// A request body for POST /ai/messages: JSON text, since its field order is part of the contract.
Shape requestShape() { return object({{"body", string()}, {"kind", string()}}); }

// Lenient reading of a string list: a value that is no array gives an empty list and elements of
// other types are skipped, so ["a", 3, "b"] gives a and b.
std::vector<std::string> strings(const Json& value) {
  std::vector<std::string> out;
  if (value.is_array())
    for (const auto& v : value)
      if (v.is_string()) out.push_back(v.get<std::string>());
  return out;
}

// The one place where a message becomes a Mail. mailArg and mailsArg both end here, so a field
// added to mailShape has to be read only once, for single messages and threads alike.
a::Mail decodeMail(const Reader& r) {
  a::Mail m;
  m.id = r.string("id");
  const Reader from = r.object("from");
  m.fromEmail = from.string("email");
  m.fromName = from.optString("name").value_or("");
  m.subject = r.optString("subject").value_or("");
  m.bodyText = r.optString("bodyText").value_or("");
  m.bodyHtml = r.optString("bodyHtml").value_or("");
  m.receivedAt = r.optString("receivedAt").value_or("");
  // Goes through strings(), so labels that do not form an array leave the list empty, and stray
  // non-string labels are dropped.
  m.labels = strings(r.raw("labels"));
  m.meetingType = r.optString("meetingType").value_or("");
  m.meetingWhen = r.optString("meetingWhen").value_or("");
  return m;
}

a::Mail mailArg(const Reader& args, std::string_view field) {
  return decodeMail(args.object(field).requireObject());
}

// The field name is fixed, so a shape whose handler calls this must name its thread "messages".
// The order of the list is kept, which matters because the excerpt and the offline replies work
// from the end of the thread.
std::vector<a::Mail> mailsArg(const Reader& args) {
  std::vector<a::Mail> out;
  const Json& list = args.array("messages", true);
  for (std::size_t i = 0; i < list.size(); ++i)
    out.push_back(decodeMail(args.element("messages", list, i).requireObject()));
  return out;
}

// Dutch is the default when no locale is given. The locale inside settings is a separate value and
// does not pass through here.
std::string locale(const Reader& args) { return args.optString("locale").value_or("nl"); }

std::optional<a::StyleProfile> profileArg(const Reader& args) {
  // No profile and an empty profile differ: an absent one gives nullopt, while {} gives a
  // StyleProfile whose fields are empty.
  if (!args.has("profile")) return std::nullopt;
  const Reader p = args.object("profile");
  a::StyleProfile s;
  s.toneOfVoice = p.optString("toneOfVoice").value_or("");
  s.addressing = p.optString("addressing").value_or("");
  s.averageLength = p.optString("averageLength").value_or("");
  s.signature = p.optString("signature").value_or("");
  s.closings = strings(p.raw("closings"));
  return s;
}

a::ReplySettings settingsArg(const Reader& args) {
  a::ReplySettings s;
  // Without settings the caller gets the defaults of ReplySettings, not an empty optional as with
  // the profile.
  if (!args.has("settings")) return s;
  const Reader r = args.object("settings");
  // The fallback is the field's own current value, so sending only a tone leaves length and locale
  // at their defaults.
  s.tone = r.optString("tone").value_or(s.tone);
  s.length = r.optString("length").value_or(s.length);
  s.locale = r.optString("locale").value_or(s.locale);
  return s;
}

std::vector<a::FreeSlot> slotsArg(const Reader& args) {
  std::vector<a::FreeSlot> out;
  const Json& list = args.array("slots", true);
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Reader s = args.element("slots", list, i).requireObject();
    // Filled by position. All three are strings, so a changed order would still compile and would
    // swap start and end unnoticed.
    out.push_back({s.string("start"), s.string("end"), s.string("fullLabel")});
  }
  return out;
}

// The keys must match summaryShape. Both the service and the offline summary return through here,
// so a card looks the same from either source.
Json encode(const a::ThreadSummary& s) {
  return {{"text", s.text},
          {"generatedAt", s.generatedAt},
          {"modelVersion", s.modelVersion},
          {"confidence", s.confidence}};
}

Json encode(const std::vector<a::ReplySuggestion>& list) {
  // Starting from an array makes an empty list come out as []; a default Json would come out as
  // null and break the array shape.
  Json out = Json::array();
  for (const auto& s : list) {
    Json j = {{"summary", s.summary}, {"body", s.body}, {"confidence", s.confidence}};
    // Without an explanation the key is left out rather than set to null, in line with opt in
    // suggestionShape.
    if (s.explanation) j["explanation"] = *s.explanation;
    out.push_back(std::move(j));
  }
  return out;
}

// The reverse of encode, so that filterByThreshold can take back what parseInstantReplies or
// offlineInstantReplies returned. An absent explanation stays an empty optional and is left out
// again when the filtered list is encoded.
std::vector<a::ReplySuggestion> decodeSuggestions(const Reader& args) {
  std::vector<a::ReplySuggestion> out;
  const Json& list = args.array("suggestions", true);
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Reader s = args.element("suggestions", list, i).requireObject();
    // By position again: summary and body are both strings and must not trade places.
    out.push_back({s.string("summary"), s.string("body"), static_cast<int>(s.integer("confidence")),
                   s.optString("explanation")});
  }
  return out;
}

// Shared by the functions that build a request. writeFromPromptRequest adds a third key, finish,
// to the object returned here.
Json request(const a::ModelRequest& r) { return {{"body", a::requestBody(r)}, {"kind", r.kind}}; }

// These words are a contract with assistant.finishAnswer, which maps them back to a Finish. Trim
// breaks out of the switch to the final return; as there is no default, a compiler that checks
// switches can report a new enumerator.
const char* finishName(a::Finish f) {
  switch (f) {
    case a::Finish::PolishText:
      return "polishText";
    case a::Finish::PolishMailText:
      return "polishMailText";
    case a::Finish::Trim:
      break;
  }
  return "trim";
}

void registerPolish(Registry& r) {
  // Input shape shared by the five functions here that take nothing but a text.
  const Shape text = object({{"text", string()}});
  r.add("assistant.polishText",
        {"Dutch text cleaned (typos, chat words, punctuation, end marks, capitals, quotes); "
         "addresses and numbers untouched; rewrites that may change the meaning only suggested",
         text,
         object({{"text", string()},
                 {"changes", integer()},
                 {"suggestions", array(object({{"from", string()}, {"to", string()}}))}})},
        [](const Json& j) -> Result<Json> {
          const auto p = a::polishText(Reader(j).string("text"));
          // An explicit array, so a text without suggestions gives [] and not null. The
          // suggestions travel beside the text as pairs.
          Json s = Json::array();
          for (const auto& x : p.suggestions) s.push_back({{"from", x.from}, {"to", x.to}});
          return Json{{"text", p.text}, {"changes", p.changes}, {"suggestions", s}};
        });
  r.add("assistant.polishMailText",
        {"a mail body polished with its greeting, closing and forwarded part kept in shape", text,
         string()},
        [](const Json& j) -> Result<Json> {
          // Parentheses, not braces: nlohmann can read Json{value} as an array of one element,
          // while the result shape asks for the plain string.
          return Json(a::polishMailText(Reader(j).string("text")));
        });
  r.add("assistant.polishDictation",
        {"dictated text polished without end marks; a trailing space stays", text, string()},
        [](const Json& j) -> Result<Json> {
          return Json(a::polishDictation(Reader(j).string("text")));
        });
  r.add("assistant.dedupeGreetingLines",
        {"repeated greeting and closing lines removed", text, string()},
        [](const Json& j) -> Result<Json> {
          return Json(a::dedupeGreetingLines(Reader(j).string("text")));
        });
  r.add(
      "assistant.splitGreetingAndClosing",
      {"the core of a draft between its greeting and closing", text,
       object({{"core", string()}, {"hadGreeting", boolean()}, {"hadClosing", boolean()}})},
      [](const Json& j) -> Result<Json> {
        // Only the core comes back, with two flags for what stood around it. A caller that wants
        // to restore the greeting or closing has to keep the draft it sent.
        const auto s = a::splitGreetingAndClosing(Reader(j).string("text"));
        return Json{{"core", s.core}, {"hadGreeting", s.hadGreeting}, {"hadClosing", s.hadClosing}};
      });
  r.add("assistant.guessLanguage",
        {"the language of a mail: en, nl, de, fr, es or unknown, with its English name",
         object({{"subject", string()}, {"body", string()}}),
         object({{"code", listed({"en", "nl", "de", "fr", "es", "unknown"})}, {"name", string()}})},
        [](const Json& j) -> Result<Json> {
          Reader args(j);
          // For "unknown" languageName finds no entry, so the result is the code "unknown" with an
          // empty name.
          const auto code = a::guessMailLanguage(args.string("subject"), args.string("body"));
          return Json{{"code", code}, {"name", a::languageName(code)}};
        });
}

void registerProtocol(Registry& r) {
  r.add(
      "assistant.parseAnswer",
      {"the model's text from a /ai/messages answer; error \"AI (<status>): …\" or \"AI: ongeldig "
       "antwoord\"",
       object({{"status", integer()}, {"body", string()}}), string()},
      [](const Json& j) -> Result<Json> {
        Reader args(j);
        auto text = a::parseAnswer(static_cast<int>(args.integer("status")), args.string("body"));
        // A failure leaves as the error of the Result and not as a string, so the caller cannot
        // mistake "AI (500): …" for text written by the model.
        if (!text) return text.error();
        return Json(text.value());
      });
  r.add(
      "assistant.mailText",
      {"a message's text as the assistant reads it, cut to `limit` (2500)",
       object({{"message", mailShape()}, opt("limit", integer())}), string()},
      [](const Json& j) -> Result<Json> {
        Reader args(j);
        // The limit is raised to at least 1 before the cast, since a negative number turned into
        // size_t would become a huge limit. So -5 and 0 both give 1, and an absent limit gives
        // 2500.
        const auto limit = args.has("limit") ? args.integer("limit") : 2500;
        return Json(a::assistantMailText(
            mailArg(args, "message"), static_cast<std::size_t>(std::max<std::int64_t>(limit, 1))));
      });
  r.add("assistant.threadExcerpt",
        {"the last 4 messages as numbered blocks", object({{"messages", array(mailShape())}}),
         string()},
        [](const Json& j) -> Result<Json> { return Json(a::threadExcerpt(mailsArg(Reader(j)))); });
  r.add("assistant.writeFromPromptRequest",
        {"the /ai/messages request for a free prompt and how its answer is finished",
         object({{"prompt", string()}, opt("locale", localeShape())}),
         object({{"body", string()},
                 {"kind", string()},
                 {"finish", listed({"polishText", "polishMailText", "trim"})}})},
        [](const Json& j) -> Result<Json> {
          Reader args(j);
          const auto p = a::writeFromPromptRequest(args.string("prompt"), locale(args));
          Json out = request(p.request);
          // Tells the caller how the coming answer is to be treated. It has to be kept beside the
          // request and sent to assistant.finishAnswer with the model's text, because the prompt
          // is not available there to decide it again.
          out["finish"] = finishName(p.finish);
          return out;
        });
  r.add(
      "assistant.finishAnswer",
      {"a free prompt's answer finished as its request said",
       object({{"finish", listed({"polishText", "polishMailText", "trim"})}, {"answer", string()}}),
       string()},
      [](const Json& j) -> Result<Json> {
        Reader args(j);
        const auto f = args.string("finish");
        // Reads back the words of finishName. A word that is neither of the first two ends as
        // Trim, so a new Finish value has to be added in finishName, here and in both listed
        // shapes.
        const auto finish = f == "polishText"       ? a::Finish::PolishText
                            : f == "polishMailText" ? a::Finish::PolishMailText
                                                    : a::Finish::Trim;
        return Json(a::finishAnswer(finish, args.string("answer")));
      });
  r.add("assistant.writeFromPromptOffline",
        {"the local answer to a free prompt (translation, summary, action items, Ask, Day Brief, "
         "labels, or the prompt polished)",
         object({{"prompt", string()}, opt("locale", localeShape())}), string()},
        [](const Json& j) -> Result<Json> {
          Reader args(j);
          // Takes the same arguments as writeFromPromptRequest, so a caller can switch between
          // them without reshaping anything. No finish word comes back, so no finishAnswer step
          // follows.
          return Json(a::writeFromPromptOffline(args.string("prompt"), locale(args)));
        });
  r.add(
      "assistant.translateOffline",
      {"dictionary translation from Dutch; supported false (text with a notice) for other targets",
       object({{"text", string()}, {"language", string()}}),
       object({{"supported", boolean()}, {"text", string()}})},
      [](const Json& j) -> Result<Json> {
        Reader args(j);
        // An unsupported target is a normal result, not an error, so the caller must check the
        // flag before using the text as a translation.
        const auto t = a::offlineTranslate(args.string("text"), args.string("language"));
        return Json{{"supported", t.supported}, {"text", t.text}};
      });
  r.add("assistant.bulkMailTest",
        {"newsletter, notification or advert mail (sender's local part read by whole token)",
         object({{"message", mailShape()}}), boolean()},
        [](const Json& j) -> Result<Json> {
          return Json(a::bulkMailTest(mailArg(Reader(j), "message")));
        });
}

void registerReading(Registry& r) {
  // Used by the entries below that read a thread; mailsArg expects it under the key "messages".
  const Shape mails = array(mailShape());
  // The summary flow starts here: this gives the request, serviceSummary turns the model's answer
  // into a card, and offlineSummary makes the same kind of card without a model. All three read
  // messages and locale in the same way.
  r.add("assistant.summaryRequest",
        {"the /ai/messages request for a thread summary",
         object({{"subject", string()}, {"messages", mails}, opt("locale", localeShape())}),
         requestShape()},
        [](const Json& j) -> Result<Json> {
          Reader args(j);
          return request(a::summaryRequest(args.string("subject"), mailsArg(args), locale(args)));
        });
  r.add("assistant.serviceSummary",
        {"a model's summary text as the card shows it (confidence 90)",
         object({{"answer", string()},
                 {"messages", mails},
                 opt("locale", localeShape()),
                 {"now", string()}}),
         summaryShape()},
        [](const Json& j) -> Result<Json> {
          Reader args(j);
          // The caller supplies the current time as a string; no handler here reads a clock.
          return encode(a::serviceSummary(args.string("answer"), mailsArg(args), locale(args),
                                          args.string("now")));
        });
  r.add("assistant.offlineSummary",
        {"the local summary of a thread (tarvel-mock-v1; confidence 80, 40 without messages)",
         object({{"messages", mails}, opt("locale", localeShape()), {"now", string()}}),
         summaryShape()},
        [](const Json& j) -> Result<Json> {
          Reader args(j);
          return encode(a::offlineSummary(mailsArg(args), locale(args), args.string("now")));
        });
  r.add("assistant.postProcessSummary",
        {"a summary text as shown: the cancellation notice, its bullets, or one line from the last "
         "message",
         object({{"text", string()}, {"messages", mails}, opt("locale", localeShape())}), string()},
        [](const Json& j) -> Result<Json> {
          Reader args(j);
          // The thread is needed beside the text because the line shown in place of bullets comes
          // from the last message.
          return Json(a::postProcessSummary(args.string("text"), mailsArg(args), locale(args)));
        });
  r.add("assistant.summaryBullets",
        {"at most 4 clean lines of a summary; none for a dump", object({{"text", string()}}),
         array(string())},
        [](const Json& j) -> Result<Json> {
          return Json(a::summaryBullets(Reader(j).string("text")));
        });
  r.add("assistant.summaryCacheKey",
        {"the query key of a thread summary: thread, message count, days kept, locale and mode",
         object({{"threadId", string()},
                 {"messageCount", integer()},
                 opt("locale", localeShape()),
                 {"serviceAllowed", boolean()},
                 {"cacheDays", integer()}}),
         array(any())},
        [](const Json& j) -> Result<Json> {
          Reader args(j);
          // A negative count becomes 0 before the cast, as -1 turned into size_t would put a huge
          // number in the key. The locale is resolved first, so leaving it out and sending "nl"
          // lead to the same key.
          return a::summaryCacheKey(
              args.string("threadId"),
              static_cast<std::size_t>(std::max<std::int64_t>(args.integer("messageCount"), 0)),
              locale(args), args.boolean("serviceAllowed"),
              static_cast<int>(args.integer("cacheDays")));
        });
  // Common to the model route and the offline route, so both accept the same thread, profile,
  // settings and slots. Only messages is required. The request adds now by means of with(), while
  // the offline function does not take a time.
  const Shape replyArgs = object({{"messages", mails},
                                  opt("profile", profileShape()),
                                  opt("settings", settingsShape()),
                                  opt("slots", array(slotShape()))});
  r.add(
      "assistant.instantRepliesRequest",
      {"the /ai/messages request for three instant replies (structured answer)",
       replyArgs.with({{"now", string()}}), requestShape()},
      [](const Json& j) -> Result<Json> {
        Reader args(j);
        // An absent profile arrives as nullopt but absent settings arrive as defaults, so the
        // assistant can notice only the missing profile.
        return request(a::instantRepliesRequest(mailsArg(args), profileArg(args), settingsArg(args),
                                                slotsArg(args), args.string("now")));
      });
  r.add("assistant.parseInstantReplies",
        {"the model's options (fence removed, at most 3, bodies polished); error when not JSON",
         object({{"answer", string()}}), array(suggestionShape())},
        [](const Json& j) -> Result<Json> {
          auto parsed = a::parseInstantReplies(Reader(j).string("answer"));
          // Must come before encode, since there is no value to read after a failure.
          // offlineInstantReplies has the same result shape and can fill the gap.
          if (!parsed) return parsed.error();
          return encode(parsed.value());
        });
  r.add("assistant.offlineInstantReplies",
        {"three local replies for the last message by its class (meeting, question, thanks, info)",
         replyArgs, array(suggestionShape())},
        [](const Json& j) -> Result<Json> {
          Reader args(j);
          return encode(a::offlineInstantReplies(mailsArg(args), profileArg(args),
                                                 settingsArg(args), slotsArg(args)));
        });
  r.add("assistant.replyClass",
        {"the offline reply class of a message", object({{"message", mailShape()}}),
         listed({"meeting", "question", "thanks", "info"})},
        [](const Json& j) -> Result<Json> {
          // Gives the class on its own, without the replies that offlineInstantReplies chooses by
          // it. The word must be one of the four listed in the result shape.
          return Json(a::replyClass(mailArg(Reader(j), "message")));
        });
  r.add("assistant.filterByThreshold",
        {"suggestions at or above the threshold; the first alone when none reaches it",
         object({{"suggestions", array(suggestionShape())}, {"threshold", integer()}}),
         array(suggestionShape())},
        [](const Json& j) -> Result<Json> {
          Reader args(j);
          // The threshold has to be sent with each call. The 78 in assistantDefaults is there for
          // the interface to pass on; this handler does not fall back on it.
          return encode(a::filterByThreshold(decodeSuggestions(args),
                                             static_cast<int>(args.integer("threshold"))));
        });
  r.add("assistant.detectSensitivity",
        {"whether the assistant should hold back on a message, and why",
         object({{"message", mailShape()}}), verdictShape()},
        [](const Json& j) -> Result<Json> {
          const auto v = a::detectSensitivity(mailArg(Reader(j), "message"));
          // Both arms of the category choice are wrapped in Json because a conditional needs one
          // common type. The key is therefore present as null, not left out as an optional field
          // would be.
          return Json{{"isSensitive", v.isSensitive},
                      {"category", v.category ? Json(*v.category) : Json(nullptr)},
                      {"reason", v.reason},
                      {"confidence", v.confidence}};
        });
}

}  // namespace

// The entry point that the rest of the engine can link to; a further group of functions needs its
// call here to reach the registry.
void registerAssistantFunctions(Registry& r) {
  registerPolish(r);
  registerProtocol(r);
  registerReading(r);
  // Shape and value are written separately and must keep the same three keys. offlineModel is
  // taken from the assistant's own constant, so the interface follows when that name changes.
  r.addConstant(
      "assistantDefaults", "the assistant's fixed numbers the interface works with",
      object(
          {{"dwellMs", integer()}, {"confidenceThreshold", integer()}, {"offlineModel", string()}}),
      Json{{"dwellMs", 1500}, {"confidenceThreshold", 78}, {"offlineModel", a::kOfflineModel}});
}

}  // namespace tarvel::bridge::detail
