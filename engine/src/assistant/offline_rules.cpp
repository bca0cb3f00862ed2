// Offline Ask answers, the free-prompt dispatch and the bulk-mail test.
#include "scan.hpp"
#include "tarvel/assistant/offline.hpp"
#include "tarvel/assistant/polish.hpp"
#include "tarvel/assistant/prepare.hpp"
#include "tarvel/assistant/prompts.hpp"
#include "tarvel/text/utf.hpp"

namespace tarvel::assistant {
namespace {

using namespace detail;

// The text after the first blank line (the mail that a task prompt carries).
std::string afterBlankLine(std::string_view prompt) {
  // Later blank lines belong to the mail and stay in it. Without a blank line the result is empty,
  // and the summary and action helpers then answer with their own no-content text.
  const std::size_t at = prompt.find("\n\n");
  return at == npos ? std::string() : trimCopy(prompt.substr(at + 2));
}

// Reads the quoted question after the marker, in straight or curly quotes: a prompt with De
// gebruiker vraagt: "facturen mei" gives facturen mei. Without a marker or a usable quote it falls
// back to a neutral phrase, so offlineAsk can still build its sentence.
std::string questionOf(std::string_view prompt) {
  const std::string_view marker = "De gebruiker vraagt:";
  std::size_t at = prompt.find(marker);
  if (at == npos) return "je zoekopdracht";
  at += marker.size();
  while (at < prompt.size() && isBlank(prompt[at])) ++at;
  for (auto [open, close] : {std::pair<std::string_view, std::string_view>{"\"", "\""},
                             {"\xE2\x80\x9C", "\xE2\x80\x9D"}}) {
    // at may equal prompt.size() here; substr accepts that and yields an empty view, so a prompt
    // that ends at the marker reaches the fallback.
    if (prompt.substr(at, open.size()) != open) continue;
    const std::size_t end = prompt.find(close, at + open.size());
    const std::size_t nl = prompt.find('\n', at);
    // The quote must close before the next line break, otherwise an unclosed quote would swallow
    // the lines below it.
    if (end != npos && (nl == npos || end < nl))
      return std::string(prompt.substr(at + open.size(), end - at - open.size()));
  }
  return "je zoekopdracht";
}

// "[3] (mail) Titel" → "[3] Titel".
std::optional<std::string> hitLine(std::string_view line) {
  auto t = text::trim(line);
  if (t.empty() || t[0] != '[') return {};
  std::size_t i = 1;
  while (i < t.size() && isDigit(t[i])) ++i;
  // i is still 1 when no digit followed the bracket, so "[]" and "[x]" are refused.
  if (i == 1 || i >= t.size() || t[i] != ']') return {};
  const std::string number(t.substr(0, i + 1));
  std::size_t j = i + 1;
  while (j < t.size() && isBlank(t[j])) ++j;
  // The kind in parentheses is required. It tells a hit from other text that starts with a
  // bracketed number.
  if (j >= t.size() || t[j] != '(') return {};
  const std::size_t close = t.find(')', j);
  if (close == npos) return {};
  const auto title = text::trim(t.substr(close + 1));
  if (title.empty()) return {};
  return number + " " + text::cutUtf16(title, 100);
}

// True when a line, once trimmed, starts with a meeting label. rfind with position 0 tests only
// the start, so a label in the middle of a sentence does not count.
bool hasMeetingLine(std::string_view prompt) {
  for (auto line : splitLines(prompt)) {
    const auto t = text::trim(line);
    if (t.rfind("Meeting title:", 0) == 0 || t.rfind("Meeting:", 0) == 0) return true;
  }
  return false;
}

// The caller passes text that is already lowercased, so the words must be given in lowercase too.
bool anyToken(std::string_view lower, std::initializer_list<std::string_view> words) {
  for (auto w : words)
    if (hasPhrase(lower, w)) return true;
  return false;
}

// "copyright 2024", "© 2024", "20% korting": a marker word followed by a number.
bool markerWithYear(std::string_view lower, std::string_view marker) {
  for (std::size_t at = lower.find(marker); at != npos; at = lower.find(marker, at + 1)) {
    std::size_t j = at + marker.size();
    while (j < lower.size() && isBlank(lower[j])) ++j;
    std::size_t d = j;
    while (d < lower.size() && isDigit(lower[d])) ++d;
    if (d - j == 4) return true;
  }
  return false;
}

// Needs a digit right before the percent sign and "korting" after it. In "20% korting" the sign is
// at 2, the digit at 1 and the word at 4. "korting 20%" does not count.
bool percentKorting(std::string_view lower) {
  for (std::size_t at = lower.find('%'); at != npos; at = lower.find('%', at + 1)) {
    if (at == 0 || !isDigit(lower[at - 1])) continue;
    std::size_t j = at + 1;
    while (j < lower.size() && isBlank(lower[j])) ++j;
    if (matchPhrase(lower, j, "korting", true) != npos) return true;
  }
  return false;
}

}  // namespace

// Builds one sentence from the hit lines inside the prompt, without judging which hit fits the
// question. Any locale other than exactly "en" gets Dutch.
std::string offlineAsk(std::string_view prompt, std::string_view locale) {
  const bool en = locale == "en";
  const std::string question = questionOf(prompt);
  std::vector<std::string> hits;
  for (auto line : splitLines(prompt))
    if (auto hit = hitLine(line)) hits.push_back(std::move(*hit));
  std::string out;
  if (hits.empty()) {
    out = en ? "No indexed hits to summarize for \"" + question + "\"."
             : "Geen treffers om samen te vatten voor \"" + question + "\".";
  } else {
    std::string named;
    // Names at most the first three hits, in prompt order, joined by semicolons.
    for (std::size_t i = 0; i < hits.size() && i < 3; ++i) {
      if (i) named += "; ";
      named += hits[i];
    }
    out = en ? "For \"" + question + "\", relevant matches include: " + named +
                   ". Open a row below for details."
             : "Voor \"" + question + "\" zijn dit relevante treffers: " + named +
                   ". Tik hieronder voor details.";
  }
  return polishText(out).text;
}

// Picks an offline answer by the wording of the prompt. The fixed openings of the mail tasks are
// tested first, so classifyPrompt sees only what they leave over.
std::string writeFromPromptOffline(std::string_view prompt, std::string_view locale) {
  const bool en = locale == "en";
  const std::string_view translate = "Translate the following email to ";
  if (prompt.rfind(translate, 0) == 0) {
    // The language is the run of word bytes after the prefix: "... email to German." gives German,
    // without the point.
    std::size_t e = translate.size();
    while (e < prompt.size() && (isWordByte(prompt[e]))) ++e;
    const auto language = prompt.substr(translate.size(), e - translate.size());
    const auto t = offlineTranslate(afterBlankLine(prompt), language);
    // An unsupported language returns a notice with the mail below it, and that text is passed on
    // unpolished.
    return t.supported ? polishText(t.text).text : t.text;
  }
  if (prompt.rfind("Summarize this email", 0) == 0)
    return polishText(offlineSummarize(afterBlankLine(prompt))).text;
  if (prompt.rfind("List the concrete action items", 0) == 0)
    return polishText(offlineActionItems(afterBlankLine(prompt))).text;
  switch (classifyPrompt(prompt)) {
    case PromptKind::Ask:
      return offlineAsk(prompt, locale);
    case PromptKind::DayBrief:
      return en ? "Here is your day at a glance — see urgent mail and today's agenda below."
                : "Hier is je dag in het kort — bekijk hieronder urgente mail en je agenda.";
    case PromptKind::AutoLabel:
      // The answer stays valid JSON with an empty list, so a caller that parses it finds no
      // labels.
      return "{\"suggestions\":[]}";
    case PromptKind::Plain:
      break;
  }
  // Meeting prompts and prompts above 4000 UTF-16 units get the notice that cloud AI is needed.
  // The rest is taken as mail text and polished.
  if (hasMeetingLine(prompt) || text::utf16Length(prompt) > 4000)
    return en ? "Cloud AI unavailable. Set OPENAI_API_KEY on the server and stay logged in."
              : "Cloud AI niet bereikbaar. Zet OPENAI_API_KEY op de server en blijf ingelogd.";
  return polishMailText(prompt);
}

// Runs from cheap to costly and stops at the first sign of bulk mail: labels, then sender address,
// then subject and body.
bool bulkMailTest(const Mail& mail) {
  for (const auto& label : mail.labels) {
    const std::string l = lowerAsciiCopy(label);
    if (l == "newsletter" || l == "automated" || l == "marketing") return true;
  }
  const std::string address = lowerAsciiCopy(text::trim(mail.fromEmail));
  // The last @ divides the address. Without one the whole text is the local part and the domain is
  // empty, which matches no entry below.
  const std::size_t at = address.rfind('@');
  const std::string local = address.substr(0, at == npos ? address.size() : at);
  const std::string domain = at == npos ? std::string() : address.substr(at + 1);

  // The local part is read by whole tokens, so "hilde@" is a person and "hi@" is not.
  std::vector<std::string> tokens(1);
  // The list starts with one empty token, so tokens[0] exists even for an empty address.
  for (char c : local) {
    if (c == '-' || c == '_' || c == '.' || c == '+') {
      tokens.emplace_back();
      continue;
    }
    tokens.back() += c;
  }
  static constexpr std::string_view kSenders[] = {
      "noreply", "donotreply", "notification", "notifications", "alert", "alerts",
      "news",    "newsletter", "update",       "updates",       "info",  "hello",
      "support", "hi",         "team"};
  for (auto s : kSenders)
    if (tokens[0] == s) return true;
  // "no-reply" is split into "no" and "reply", so the joined spelling in the list above can't
  // catch it.
  if (tokens.size() > 1 && tokens[0] == "no" && tokens[1] == "reply") return true;
  if (tokens.size() > 2 && tokens[0] == "do" && tokens[1] == "not" && tokens[2] == "reply")
    return true;

  static constexpr std::string_view kDomains[] = {
      "notification", "noreply",  "mailer",    "bounces",  "deliveries", "news",      "automated",
      "marketing",    "campaign", "linkedin",  "lnkd.in",  "substack",   "mailchimp", "sendgrid",
      "sendinblue",   "brevo",    "hubspot",   "intercom", "sparkpost",  "idealista", "funda",
      "fotocasa",     "immoweb",  "rightmove", "zillow",   "realtor",    "albelli",   "marvis",
      "klaviyo",      "mailjet",  "treatwell", "fresha",   "salonkee"};
  // A domain entry may sit anywhere in the domain, so subdomains and any ending count.
  for (auto d : kDomains)
    if (contains(domain, d)) return true;

  // HTML is converted only when the mail has no plain text.
  const std::string body = mail.bodyText.empty() ? htmlToText(mail.bodyHtml) : mail.bodyText;
  const std::string lower = text::toLower(mail.subject + "\n" + body);
  if (anyToken(lower,
               {"unsubscribe", "uitschrijven", "afmelden", "darse de baja", "cancelar suscripción",
                "view in browser", "bekijk in browser", "update your preferences",
                "update je voorkeuren", "preferences", "privacybeleid", "all rights reserved"}) ||
      markerWithYear(lower, "copyright") || markerWithYear(lower, "\xC2\xA9"))
    return true;
  if (anyToken(lower, {"te koop", "te huur", "for sale", "for rent", "woningen alert",
                       "property alert", "nieuwe woningen", "inmueble", "appartement te"}))
    return true;
  if (anyToken(
          lower,
          {"inmail", "reageerde op je bericht", "reacted to your post", "fotoboek", "bestseller",
           "shop now", "nu bestellen", "boek nu", "book now", "gratis verzending", "kortingscode",
           "aanbiedingen lopen", "aanbieding loopt", "deze aanbieding", "sale ends", "black friday",
           "cyber monday", "opted in for updates", "je ontvangt deze e-mail omdat je recent"}) ||
      percentKorting(lower))
    return true;
  // A platform name alone in the text is no sign; it counts only right after one of these credit
  // phrases.
  for (auto platform : {"treatwell", "fresha", "salonkee"})
    for (auto lead : {"powered by ", "mogelijk gemaakt door "})
      if (contains(lower, std::string(lead) + platform)) return true;
  return false;
}

}  // namespace tarvel::assistant
