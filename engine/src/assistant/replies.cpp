// Instant replies: the service prompt and its parser, the offline classes and templates.
#include <algorithm>
#include <cmath>

#include "scan.hpp"
#include "tarvel/assistant/offline.hpp"
#include "tarvel/assistant/polish.hpp"
#include "tarvel/assistant/prepare.hpp"
#include "tarvel/assistant/prompts.hpp"
#include "tarvel/assistant/reading.hpp"
#include "tarvel/text/utf.hpp"

namespace tarvel::assistant {
namespace {

using namespace detail;

// Names are compared with lower-case text as whole words, so hasTimeHint must be given lowered
// text.
constexpr std::string_view kWeekdays[] = {
    "maandag", "dinsdag", "woensdag",  "donderdag", "vrijdag", "zaterdag", "zondag",
    "monday",  "tuesday", "wednesday", "thursday",  "friday",  "saturday", "sunday"};
// Names spelled alike in Dutch and English, such as "april" and "november", stand here once. Short
// forms need their own entries because "jan" does not match inside "januari".
constexpr std::string_view kMonths[] = {
    "januari",  "februari",  "maart",   "april",    "mei",      "juni",    "juli",
    "augustus", "september", "oktober", "november", "december", "january", "february",
    "march",    "may",       "june",    "july",     "august",   "october", "jan",
    "feb",      "mrt",       "mar",     "apr",      "jun",      "jul",     "aug",
    "sep",      "sept",      "okt",     "oct",      "nov",      "dec"};

bool anyPhrase(std::string_view lower, std::initializer_list<std::string_view> list) {
  for (auto p : list)
    if (hasPhrase(lower, p)) return true;
  return false;
}

bool hasMeetingWord(std::string_view l) {
  // A substring test, so that "vergadering" and "vergaderen" count too. The words below must stand
  // alone: "call" matches in "een call", not in "recall" or "called".
  if (contains(l, "vergader")) return true;
  if (anyPhrase(l, {"meeting", "call", "sparren", "afspraak", "gesprek", "uitnodiging", "koffie",
                    "lunch", "zoom", "video call", "video-call", "videocall", "teams call",
                    "teams-call", "teamscall"}))
    return true;
  return false;
}

// Counts the digits from i on and stops at max. Callers pass one more than they accept, which lets
// them tell an exact length from a longer run: with max 3, "30" gives 2 and passes a test for 2,
// while "305" gives 3 and fails it.
std::size_t digitsAt(std::string_view s, std::size_t i, std::size_t max) {
  std::size_t j = i;
  while (j < s.size() && j - i < max && isDigit(s[j])) ++j;
  return j - i;
}

// Looks for anything that suggests a time: a clock time, an hour count, a date, a planning phrase
// or a weekday. The first hit settles it, so the order of the blocks affects cost and not the
// result.
bool hasTimeHint(std::string_view l) {
  for (std::size_t i = 0; i < l.size(); ++i) {
    // Starts at the first digit of a run, so that the tail of "2024" is not read again as "24".
    if (!isDigit(l[i]) || (i > 0 && isDigit(l[i - 1]))) continue;
    const std::size_t n = digitsAt(l, i, 4);
    const std::size_t j = i + n;
    // 14:30, 9.15
    if (n <= 2 && j + 2 < l.size() + 0 && (l[j] == ':' || l[j] == '.') &&
        digitsAt(l, j + 1, 3) == 2)
      return true;
    // 3 uur, 10am, 15h
    std::size_t k = j;
    while (k < l.size() && isBlank(l[k])) ++k;
    // Blanks before the unit are optional here, so "10am" and "3 uur" both match, while the word
    // boundary keeps "3 huizen" from matching "h". The month test below needs at least one blank
    // and at most two digits: "12 maart" passes, "2024 maart" does not.
    for (auto unit : {"uur", "hour", "hours", "am", "pm", "h"})
      if (matchPhrase(l, k, unit, true) != npos) return true;
    // 12 maart
    for (auto m : kMonths)
      if (n <= 2 && k > j && matchPhrase(l, k, m, true) != npos) return true;
    // 12/3, 12-3
    if (n <= 2 && j < l.size() && (l[j] == '/' || l[j] == '-') &&
        (digitsAt(l, j + 1, 3) == 1 || digitsAt(l, j + 1, 3) == 2))
      return true;
  }
  // maart 12
  for (auto m : kMonths) {
    // Goes through each occurrence, since an early one may lack a day number while a later one has
    // it.
    for (std::size_t at = l.find(m); at != npos; at = l.find(m, at + 1)) {
      // Rejects a month inside a longer word, such as "may" in "dismay". The matchPhrase call
      // after it does the same for the end, so "mar" fails on "march" and that word is left to its
      // own entry.
      if (!atWordStart(l, at)) continue;
      std::size_t e = matchPhrase(l, at, m, true);
      if (e == npos) continue;
      while (e < l.size() && isBlank(l[e])) ++e;
      // Needs a blank after the month and a number of one or two digits. In "maart 12" the name
      // ends at 5, the number starts at 6 and has two digits, so it counts; "maart 2025" reaches
      // the cap of three and does not.
      if (e > at + m.size() && digitsAt(l, e, 3) >= 1 && digitsAt(l, e, 3) <= 2) return true;
    }
  }
  // These phrases count without a date or clock time, so "kun je" next to a word like "koffie" is
  // enough for isMeetingRequest. A space in a phrase matches any run of white space, so a phrase
  // broken over two lines is still found.
  if (anyPhrase(l, {"wanneer kan",      "wanneer past",       "wanneer kun",    "wanneer kunt",
                    "wanneer heb",      "wanneer heeft",      "wanneer schikt", "kun je",
                    "kunt u",           "past het",           "past dit",       "past je",
                    "past u",           "stel een tijd voor", "kies een tijd",  "prik een datum",
                    "prik een moment",  "inplannen",          "afspraak maken", "afspraak plannen",
                    "in mijn agenda",   "in jouw agenda",     "in onze agenda", "book a time",
                    "schedule a call",  "schedule a meeting", "find a time",    "set up a call",
                    "set up a meeting", "let's meet",         "let's catch up", "let's jump on",
                    "let's hop on"}))
    return true;
  for (std::size_t at = l.find("grab "); at != npos; at = l.find("grab ", at + 1)) {
    const std::size_t e = at + 5;
    // Accepts one to three digits with an optional space before the unit. In "grab 15 minutes" the
    // number starts at 5, n is 2, the space moves m from 7 to 8, and "minutes" matches there.
    const std::size_t n = digitsAt(l, e, 3);
    if (n == 0) continue;
    std::size_t m = e + n;
    if (m < l.size() && l[m] == ' ') ++m;
    if (matchPhrase(l, m, "minutes", true) != npos) return true;
  }
  // A bare weekday is enough, but as a whole word: "donderdag" counts and "donderdags" does not.
  for (auto d : kWeekdays)
    if (hasPhrase(l, d)) return true;
  return false;
}

std::string lowerMailText(const Mail& m) {
  // The HTML body is converted when there is no plain text at all; a plain body made up of blanks
  // still wins.
  const std::string body = m.bodyText.empty() ? htmlToText(m.bodyHtml) : m.bodyText;
  // The new line keeps the last word of the subject from fusing with the first word of the body,
  // which would defeat the whole-word tests.
  return text::toLower(m.subject + "\n" + body);
}

// One fixed template. The views point at string literals, and addRow copies them into strings
// before they reach the result.
struct Row {
  std::string_view summary;
  std::string_view text;
  int confidence;
  std::string_view explanation;
};

// Needs at least one slot, because slots[0] is read unchecked; the caller tests for that. Slots
// after the second are ignored. Labels "a" and "b" give "A of b": just the first byte is raised,
// since the text opens a sentence, and a non-ASCII first letter stays as it is.
std::string slotText(const std::vector<FreeSlot>& slots) {
  std::string t =
      slots.size() >= 2 ? slots[0].fullLabel + " of " + slots[1].fullLabel : slots[0].fullLabel;
  if (!t.empty()) t[0] = upperAscii(t[0]);
  return t;
}

}  // namespace

bool isMeetingRequest(const Mail& mail) {
  // Runs before the word tests because newsletters and cancellations often hold the same words and
  // dates as a real request.
  if (bulkMailTest(mail) || isCancelledMeeting(mail)) return false;
  const std::string l = lowerMailText(mail);
  // Both signs are needed. "Leuke meeting" has no time hint and "tot donderdag" has no meeting
  // word, so neither is a request; "meeting donderdag" is.
  return hasMeetingWord(l) && hasTimeHint(l);
}

// Picks the template set for offlineInstantReplies. The order of the tests is the priority:
// "Bedankt, kun je dit nakijken" opens like a thank-you but is a question, because the question
// test comes first.
std::string replyClass(const Mail& mail) {
  if (isMeetingRequest(mail)) return "meeting";
  const std::string l = lowerMailText(mail);
  // Plain substring tests, so "graag" or "verzoek" makes a question even without a question mark.
  if (l.find('?') != npos || contains(l, "kun je") || contains(l, "kunnen") ||
      contains(l, "graag") || contains(l, "verzoek") || contains(l, "wil je") ||
      contains(l, "laat weten") || contains(l, "laat me weten"))
    return "question";
  // Thanks must open the plain-text body, after leading white space. It is a prefix test without a
  // word boundary, so "dank" also covers "dankjewel".
  const std::string body = text::toLower(text::trim(mail.bodyText));
  for (auto w : {"bedankt", "thanks", "dank", "top", "prima", "helder", "akkoord"})
    if (body.rfind(w, 0) == 0) return "thanks";
  return "info";
}

// Builds three suggestions without calling the model, for the class that replyClass gives the
// newest message. An empty thread gives an empty list. Older messages play no part, and the
// confidence figures are fixed per template, in the same 0 to 100 range that filterByThreshold
// compares against.
std::vector<ReplySuggestion> offlineInstantReplies(const std::vector<Mail>& messages,
                                                   const std::optional<StyleProfile>& profile,
                                                   const ReplySettings& settings,
                                                   const std::vector<FreeSlot>& slots) {
  if (messages.empty()) return {};
  // Takes the thread as ordered from oldest to newest, so the message being answered must be the
  // last one.
  const Mail& last = messages.back();
  // A trained tone goes before the one in the settings; instantRepliesRequest chooses the same
  // way, so both routes sound alike.
  const std::string tone =
      profile && !profile->toneOfVoice.empty() ? profile->toneOfVoice : settings.tone;
  const std::string sender = trimCopy(last.fromName).empty() ? last.fromEmail : last.fromName;
  const std::string greeting = toneGreeting(tone, sender) + "\n\n";
  // The profile's first closing wins; the locale matters just when the profile offers none.
  const std::string closing = profile && !profile->closings.empty()
                                  ? profile->closings.front()
                                  : (settings.locale == "en" ? "Thanks," : "Groet,");
  // The signature goes under the closing when it has visible text; a blank one would leave an
  // empty line at the end of the mail.
  const std::string tail = profile && !trimCopy(profile->signature).empty()
                               ? "\n\n" + closing + "\n" + profile->signature
                               : "\n\n" + closing;
  // The whole address when the sender has no name.
  const std::string first =
      trimCopy(last.fromName).empty() ? trimCopy(last.fromEmail) : firstName(last);

  std::vector<ReplySuggestion> out;
  // Greeting, text and tail are joined before polishing, so polishMailText sees the mail as a
  // whole. Suggestions added straight through here bring their own greeting and closing.
  auto add = [&](std::string summary, std::string body, int confidence, std::string explanation) {
    out.push_back({std::move(summary), polishMailText(body), confidence, std::move(explanation)});
  };
  auto addRow = [&](const Row& r) {
    add(std::string(r.summary), greeting + std::string(r.text) + tail, r.confidence,
        std::string(r.explanation));
  };
  const std::string cls = replyClass(last);
  if (cls == "meeting") {
    // Times come from the slots passed in and from nowhere else. Without slots the first
    // suggestion asks for the other side's availability, so no time is promised that the calendar
    // may not have.
    if (!slots.empty()) {
      add("Stel een vrij moment voor",
          greeting + "Goed idee. " + slotText(slots) +
              " — werkt één van die opties voor jou?\n(Beide momenten staan vrij in mijn agenda.)" +
              tail,
          slots.size() >= 2 ? 92 : 85,
          "Gebruikt je bevestigde vrije agenda-slots — minimale heen-en-weer mail.");
    } else {
      addRow({"Vraag hun beschikbaarheid",
              "Goed idee om af te stemmen. Ik heb op dit moment geen bevestigde vrije blokken in "
              "mijn agenda om voor te stellen — stuur je een paar momenten die jou schikken? Dan "
              "bevestig ik graag een slot dat past.",
              72, "Geen slots bekend: vraagt hun tijden i.p.v. verzinnen."});
    }
    addRow({"Vraag voorkeur",
            "Klinkt goed. Stuur me een paar tijden die jou schikken — dan kies ik er één die ook "
            "in mijn agenda past.",
            78, "Laat hen kiezen als jij geen vaste blokken wilt voorstellen."});
    addRow({"Vraag agenda-tool",
            "Ja graag. Heb je een Calendly of vergelijkbare link? Anders stuur ik er één met mijn "
            "vrije tijden.",
            72, "Scheduling-link voorkomt eindeloos datumgedichteer."});
  } else if (cls == "question") {
    addRow({"Bevestig en doe morgen",
            "Dank — ik kijk er morgen naar en kom uiterlijk einde van de dag bij je terug.", 82,
            "Erkent de vraag en geeft een heldere verwachting (morgen)."});
    addRow({"Vraag verduidelijking",
            "Goed dat je het opbrengt. Kun je me één concreet voorbeeld geven, dan reageer ik "
            "gericht?",
            75, "Als de vraag vaag is: eerst scherpstellen, dan antwoord."});
    addRow({"Verwijs door",
            "Dank voor je bericht — ik zet hem door naar de juiste persoon en zorg dat je "
            "antwoord krijgt.",
            68, "Past als jij niet de juiste antwoordpersoon bent."});
  } else if (cls == "thanks") {
    // Uses add instead of addRow because the sentence already names the sender, and a greeting
    // above it would say the name twice.
    add("Korte erkenning", "Graag gedaan, " + first + "." + tail, 88,
        "Minimale reply — ze hoefden alleen bedankt te zeggen.");
    // Deliberately bare, without greeting or closing, and lowest in confidence of this group, so a
    // threshold above 60 drops it.
    add("Geen actie nodig", "\xF0\x9F\x91\x8D", 60,
        "Ultra kort; alleen als informele context dit tolereert.");
    add("Vooruitkijken", "Top! Houd me op de hoogte." + tail, 70,
        "Laat de deur open voor een vervolg zonder nieuwe taken.");
  } else {
    // Fallback for mail without a request, question or thanks; the texts stay neutral because
    // nothing is known about what the sender expects.
    addRow({"Bevestig ontvangen", "Bedankt — ontvangen en doorgenomen.", 78,
            "Neutraal — werkt bij veel generieke inbound mails."});
    addRow({"Vraag of er actie nodig is",
            "Duidelijk. Verwacht je een actie van mij, of is dit ter info?", 72,
            "Scheidt FYI van werk dat jij moet doen."});
    addRow({"Plan tijd om te lezen",
            "Dank — ik plan tijd in om dit goed door te nemen en kom er deze week bij je op "
            "terug.",
            65, "Stelt uit als het onderwerp meer leestijd vraagt."});
  }
  return out;
}

// Builds the model request for three replies: the rules go into the system text, the thread
// excerpt into the user text, and the response format fixes the shape that parseInstantReplies
// reads. Field names must be changed in the schema and the parser together.
ModelRequest instantRepliesRequest(const std::vector<Mail>& messages,
                                   const std::optional<StyleProfile>& profile,
                                   const ReplySettings& settings,
                                   const std::vector<FreeSlot>& slots, std::string_view now) {
  const bool en = settings.locale == "en";
  const std::string tone =
      profile && !profile->toneOfVoice.empty() ? profile->toneOfVoice : settings.tone;
  const std::string lengthLine =
      en ? "Target length: " + settings.length +
               " — short=brief, middel=normal, lang=longer, uitgebreid=more detail."
         : "Streeflengte: " + settings.length +
               " — kort=kernachtig, middel=normaal, lang=uitgebreider, uitgebreid=volledig "
               "uitgewerkt.";
  // With a profile, the trained values are marked as leading and the tone from the settings
  // follows as an overlay, so the model sees both. Without one, the tone can just be that of the
  // settings.
  const std::string guide =
      profile
          ? "Trained style profile (leading): tone=" + profile->toneOfVoice +
                ", addressing=" + profile->addressing + ", length=" + profile->averageLength +
                ", signature=\"" + profile->signature +
                "\". User overlay (Instellingen → AI): tone=" + settings.tone + "; " + lengthLine
          : "Writing tone: " + tone + ". " + lengthLine;
  const std::string clock =
      en ? "Reference time is now (" + std::string(now) +
               "). Never propose meetings or concrete dates/times in the past."
         : "Huidige referentietijd: " + std::string(now) +
               ". Stel nooit vergadermomenten of concrete datums/tijden voor in het verleden.";
  // The leading new line puts the slot instruction on a line of its own, although the pieces are
  // joined with spaces.
  std::string slotLine = "\n";
  // Follows the same rule as the offline replies: quote the given labels or ask for availability,
  // but never invent a time.
  if (!slots.empty()) {
    slotLine +=
        "My verified FREE slots — use ONLY these labels verbatim when proposing times (max 4 "
        "concrete suggestions total across all 3 replies; do not invent other dates/times): ";
    for (std::size_t i = 0; i < slots.size(); ++i) {
      if (i) slotLine += "; ";
      slotLine += slots[i].fullLabel;
    }
  } else {
    slotLine +=
        "If a meeting time is needed, ask the recipient for their availability — do not invent "
        "specific calendar dates or clock times.";
  }
  const std::vector<std::string> pieces = {
      writingStandardBlock(settings.locale),
      "",
      "Write 3 distinct complete email replies in " + promptLanguage(settings.locale) +
          " — each one ready to send as it stands.",
      "Each option: different angle (yes / no / clarify or similar).",
      "Bodies must be warm, vlot, grammatically perfect — full sentences, not telegraph style.",
      "TONE overlay: " + toneBlock(tone),
      guide,
      clock,
      slotLine,
      qualityBlock(),
      "Each body: greeting line, blank line, body, blank line, closing (no signature block unless "
      "thread implies it).",
      "Fill \"reasoning\" first (scratchpad), then 3 options. Same language for summary, body, "
      "explanation."};
  ModelRequest r;
  // modelForKind looks this string up, here for "gpt-4.1", so a change must be made in that table
  // too.
  r.kind = "instant-replies";
  r.maxTokens = 900;
  r.temperature = 0.6;
  r.user = threadExcerpt(messages);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    // The space goes before each piece but the first, so the text has none at either end. The
    // empty second piece adds one extra space.
    if (i) r.system += ' ';
    r.system += pieces[i];
  }
  // nlohmann::json reads a list made up of pairs that start with a string as an object and other
  // lists as arrays. That is why the names under "required" stay an array while the pairs around
  // them become keys.
  const nlohmann::json option = {
      {"type", "object"},
      {"additionalProperties", false},
      {"required", {"summary", "body", "explanation", "confidence"}},
      {"properties",
       {{"summary", {{"type", "string"}}},
        {"body", {{"type", "string"}}},
        {"explanation", {{"type", "string"}}},
        {"confidence", {{"type", "integer"}, {"minimum", 0}, {"maximum", 100}}}}}};
  // minItems and maxItems are both 3, in line with the prompt text and with the cap in
  // parseInstantReplies.
  r.responseFormat = {
      {"type", "json_schema"},
      {"json_schema",
       {{"name", "instant_replies"},
        {"strict", true},
        {"schema",
         {{"type", "object"},
          {"additionalProperties", false},
          {"required", {"reasoning", "options"}},
          {"properties",
           {{"reasoning", {{"type", "string"}}},
            {"options",
             {{"type", "array"}, {"minItems", 3}, {"maxItems", 3}, {"items", option}}}}}}}}}};
  return r;
}

// Fails just when the text is not JSON. Valid JSON without an "options" array gives an empty list
// as a success, so callers must handle both outcomes.
Result<std::vector<ReplySuggestion>> parseInstantReplies(std::string_view answer) {
  const auto json = nlohmann::json::parse(stripJsonFence(answer), nullptr, false);
  if (json.is_discarded()) return Error{"ai", "AI: ongeldig antwoord"};
  std::vector<ReplySuggestion> out;
  if (!json.is_object() || !json.contains("options") || !json["options"].is_array()) return out;
  for (const auto& o : json["options"]) {
    // Extra options are dropped, so the result holds at most three even if the model ignores the
    // schema.
    if (out.size() == 3) break;
    // Gives an empty string for a missing key, a value of another type or an item that is no
    // object, so one malformed option falls back to defaults and does not cost the others.
    auto str = [&](const char* key) {
      return o.is_object() && o.contains(key) && o[key].is_string()
                 ? trimCopy(o[key].get<std::string>())
                 : std::string();
    };
    ReplySuggestion s;
    s.summary = str("summary");
    // Must come before the body is set, because an empty body falls back to the summary. An item
    // with neither gets "Antwoord" for both.
    if (s.summary.empty()) s.summary = "Antwoord";
    const std::string body = str("body");
    s.body = polishMailText(body.empty() ? s.summary : body);
    std::string explanation = str("explanation");
    // Cutting at 197 leaves room for the ellipsis within the limit of 200; the length is counted
    // in UTF-16 units, not bytes.
    if (text::utf16Length(explanation) > 200)
      explanation = text::cutUtf16(explanation, 197) + "\xE2\x80\xA6";
    if (!explanation.empty()) s.explanation = explanation;
    s.confidence = 85;
    if (o.is_object() && o.contains("confidence") && o["confidence"].is_number()) {
      const double c = o["confidence"].get<double>();
      // Rounds halves up and clamps before the cast, since casting a double outside the range of
      // int is undefined. 84.5 gives 85 and 140 gives 100; a fraction is not scaled, so 0.87 gives
      // 1. Without a usable number the 85 above stands.
      if (std::isfinite(c))
        s.confidence = static_cast<int>(std::clamp(std::floor(c + 0.5), 0.0, 100.0));
    }
    out.push_back(std::move(s));
  }
  return out;
}

// Keeps the order and includes the threshold itself. If nothing reaches it, the first suggestion
// is kept, which need not be the one with the highest confidence: 82, 75 and 68 against 90 leave
// 82. A list that had entries therefore never comes back empty.
std::vector<ReplySuggestion> filterByThreshold(std::vector<ReplySuggestion> suggestions,
                                               int threshold) {
  std::vector<ReplySuggestion> kept;
  for (const auto& s : suggestions)
    if (s.confidence >= threshold) kept.push_back(s);
  if (kept.empty() && !suggestions.empty()) kept.push_back(suggestions.front());
  return kept;
}

}  // namespace tarvel::assistant
