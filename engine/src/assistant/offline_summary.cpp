// The offline summariser, deadline phrases and action items.
#include <algorithm>
#include <array>

#include "scan.hpp"
#include "tarvel/assistant/offline.hpp"
#include "tarvel/text/utf.hpp"

namespace tarvel::assistant {
namespace {

using namespace detail;

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
constexpr std::string_view kWeekdays[] = {"maandag", "dinsdag",  "woensdag", "donderdag",
                                          "vrijdag", "zaterdag", "zondag"};
// Full names stand before the short forms, so "september" is tried before "sep" and "sept".
constexpr std::string_view kMonths[] = {
    "januari",   "februari", "maart",    "april",    "mei",  "juni", "juli", "augustus",
    "september", "oktober",  "november", "december", "jan",  "feb",  "mrt",  "apr",
    "jun",       "jul",      "aug",      "sep",      "sept", "okt",  "nov",  "dec"};

// What splitSender finds. Both strings are copies, so they outlive the input view.
struct Split {
  std::string name;  // empty without a sender line
  std::string body;
};

// "Naam:" on a first line of 1–80 characters names the sender.
Split splitSender(std::string_view input) {
  const auto text = text::trim(input);
  const std::size_t nl = text.find('\n');
  const auto first = text::trim(text.substr(0, nl));
  const std::size_t len = text::utf16Length(first);
  // A line break must follow, so a one-line mail is never taken for a sender. A second colon also
  // rules the line out, as in "Re: Anna:".
  if (nl != npos && len >= 1 && len <= 80 && first.back() == ':' &&
      first.substr(0, first.size() - 1).find(':') == npos) {
    // Only the first word is kept: "Anna van Inkoop:" gives Anna.
    const auto n = first.substr(0, first.size() - 1);
    std::size_t e = 0;
    while (e < n.size() && !isSpaceByte(n[e])) ++e;
    return {std::string(n.substr(0, e)), trimCopy(text.substr(nl + 1))};
  }
  return {{}, std::string(text)};
}

// Cuts the text at a point, question mark or exclamation mark followed by a space, so "14.30"
// stays whole. Pieces must be longer than minLength: with 8, "Hoi. Kun je bellen?" loses "Hoi." (4
// units) and keeps the question.
std::vector<std::string> sentencesOf(std::string_view body, std::size_t minLength) {
  const std::string flat = text::collapseWhitespace(body);
  std::vector<std::string> out;
  std::size_t start = 0;
  auto push = [&](std::size_t end) {
    auto piece = trimCopy(std::string_view(flat).substr(start, end - start));
    if (text::utf16Length(piece) > minLength) out.push_back(std::move(piece));
  };
  for (std::size_t i = 0; i + 1 < flat.size(); ++i) {
    if ((flat[i] == '.' || flat[i] == '!' || flat[i] == '?') && flat[i + 1] == ' ') {
      push(i + 1);
      // Skips the mark and its space. Whitespace was collapsed before, so one space is all there
      // is.
      start = i + 2;
    }
  }
  // The loop needs a byte after the mark, so the last sentence is added here, with or without a
  // closing mark.
  if (start < flat.size()) push(flat.size());
  return out;
}

bool anyWord(std::string_view lower, std::initializer_list<std::string_view> words) {
  for (auto w : words)
    if (hasPhrase(lower, w)) return true;
  return false;
}

// A weekday counts only after "voor": "voor vrijdag" is a deadline, "vrijdag" alone is not.
bool hasDeadlineWord(std::string_view lower) {
  if (anyWord(lower, {"deadline", "uiterlijk", "deze week", "volgende week", "morgen", "vandaag"}))
    return true;
  for (auto d : kWeekdays)
    if (hasPhrase(lower, "voor " + std::string(d))) return true;
  return false;
}

// Adds points per kind of signal, each kind once however many words match. "Kun je de offerte voor
// vrijdag sturen?" gets 3 for the question mark, 2 for "kun", 4 for the deadline and 2 for
// "offerte", so 11.
int score(const std::string& sentence) {
  const std::string lower = text::toLower(sentence);
  int s = 0;
  if (sentence.find('?') != npos) s += 3;
  if (anyWord(lower, {"graag", "kun", "kan", "wil", "zou", "moet"})) s += 2;
  if (hasDeadlineWord(lower)) s += 4;
  if (contains(lower, "\xE2\x82\xAC") ||
      anyWord(lower,
              {"eur", "euro", "offerte", "prijs", "bedrag", "factuur", "bestelling", "contract"}))
    s += 2;
  if (anyWord(lower, {"meeting", "afspraak", "call", "sparren", "inplannen", "agenda"})) s += 2;
  // A long sentence without any signal ends at -2, below a short plain one.
  if (text::utf16Length(sentence) > 200) s -= 2;
  return s;
}

// Text over 140 units becomes 137 units plus the ellipsis, which is one unit itself, so the result
// stays within the limit.
std::string cut140(const std::string& s) {
  if (text::utf16Length(s) <= 140) return s;
  return text::cutUtf16(s, 137) + std::string(kEllipsis);
}

// The first matching group wins, so the order decides: "Bedankt voor de offerte" is about a quote,
// since that group is tested before the thanks. One question mark anywhere in the mail makes it a
// request.
std::string classification(std::string_view lower, const std::string& name) {
  const bool named = !name.empty();
  if (lower.find('?') != npos || anyWord(lower, {"kun", "kan", "wil", "zou", "graag"}))
    return named ? name + " stelt een vraag of doet een verzoek." : "De afzender doet een verzoek.";
  if (anyWord(lower, {"meeting", "afspraak", "call", "sparren", "inplannen", "agenda"}))
    return named ? name + " wil een moment plannen." : "Iemand wil een moment plannen.";
  if (anyWord(lower, {"offerte", "prijs", "voorstel", "bedrag", "factuur", "bestelling"}))
    return named ? name + " stuurt informatie over een offerte of voorstel."
                 : "De mail gaat over een offerte of voorstel.";
  if (anyWord(lower, {"bedankt", "dank", "akkoord", "prima", "top", "helder"}))
    return named ? name + " bevestigt of bedankt." : "Bevestiging of dankbericht.";
  return named ? name + " deelt informatie." : "De mail deelt informatie.";
}

// Length of the phrase that starts at i up to a comma, point or semicolon.
std::size_t untilStop(std::string_view s, std::size_t i) {
  // A question or exclamation mark ends the phrase too: it never runs into the next sentence.
  while (i < s.size() && std::string_view(",.;?!\n").find(s[i]) == npos) ++i;
  // The result is an index into s, or s.size() when no stop follows.
  return i;
}

// Returns i itself when there is nothing to skip; dayMonth uses that to see that a space is
// missing.
std::size_t skipSpaces(std::string_view s, std::size_t i) {
  while (i < s.size() && isSpaceByte(s[i])) ++i;
  return i;
}

// Accepts one or two digits, a colon or point, and two digits, and returns the index after them:
// "14:30" gives 5. Only the shape is checked, not whether the hour exists.
std::size_t clockEnd(std::string_view s, std::size_t i) {
  std::size_t j = i;
  while (j < s.size() && j - i < 2 && isDigit(s[j])) ++j;
  if (j == i || j + 2 >= s.size() || (s[j] != ':' && s[j] != '.') || !isDigit(s[j + 1]) ||
      !isDigit(s[j + 2]))
    return npos;
  return j + 3;
}

using Finder = std::size_t (*)(std::string_view lower, std::size_t i);

// Each finder returns the end of its phrase when one starts at i (a word start), else npos.
std::size_t voorWeekday(std::string_view l, std::size_t i) {
  // The phrase runs on past the weekday: "voor vrijdag 12 uur, graag" gives "voor vrijdag 12 uur".
  const std::size_t v = matchPhrase(l, i, "voor", true);
  if (v == npos) return npos;
  const std::size_t d = skipSpaces(l, v);
  for (auto w : kWeekdays)
    if (matchPhrase(l, d, w, true) != npos) return untilStop(l, d);
  return npos;
}
// A weekday without a clock time is not enough. The word "om" is optional: "dinsdag om 14:30" and
// "dinsdag 14:30" both pass.
std::size_t weekdayTime(std::string_view l, std::size_t i) {
  for (auto w : kWeekdays) {
    const std::size_t e = matchPhrase(l, i, w, true);
    if (e == npos) continue;
    std::size_t j = skipSpaces(l, e);
    const std::size_t om = matchPhrase(l, j, "om", true);
    if (om != npos) j = skipSpaces(l, om);
    const std::size_t c = clockEnd(l, j);
    return c;
  }
  return npos;
}
std::size_t relativeWeek(std::string_view l, std::size_t i) {
  for (auto p : {"deze week", "volgende week", "komende week"}) {
    const std::size_t e = matchPhrase(l, i, p, true);
    if (e != npos) return e;
  }
  return npos;
}
// Takes "voor", then "einde" or "eind", then optionally "van" and "de" in that order, then the
// period: "voor eind van de maand" and "voor einde week" both match.
std::size_t endOfPeriod(std::string_view l, std::size_t i) {
  std::size_t e = matchPhrase(l, i, "voor", true);
  if (e == npos) return npos;
  e = skipSpaces(l, e);
  std::size_t f = matchPhrase(l, e, "einde", true);
  if (f == npos) f = matchPhrase(l, e, "eind", true);
  if (f == npos) return npos;
  e = skipSpaces(l, f);
  for (auto opt : {"van", "de"}) {
    const std::size_t g = matchPhrase(l, e, opt, true);
    if (g != npos) e = skipSpaces(l, g);
  }
  for (auto p : {"dag", "week", "maand"}) {
    const std::size_t g = matchPhrase(l, e, p, true);
    if (g != npos) return g;
  }
  return npos;
}
std::size_t dayWord(std::string_view l, std::size_t i) {
  for (auto p : {"vandaag", "morgen", "overmorgen", "vanavond", "vanmiddag", "vanochtend"}) {
    const std::size_t e = matchPhrase(l, i, p, true);
    if (e != npos) return e;
  }
  return npos;
}
std::size_t dayMonth(std::string_view l, std::size_t i) {
  std::size_t j = i;
  while (j < l.size() && j - i < 2 && isDigit(l[j])) ++j;
  // A third digit means a longer number such as a year, not a day of the month.
  if (j == i || (j < l.size() && isDigit(l[j]))) return npos;
  const std::size_t m = skipSpaces(l, j);
  // At least one space must stand between day and month, so "12maart" is refused.
  if (m == j) return npos;
  for (auto month : kMonths) {
    const std::size_t e = matchPhrase(l, m, month, true);
    if (e != npos) return e;
  }
  return npos;
}
// Day and month, with a year only if it repeats the same separator. In "12-03-2024" k is 5 after
// the month and 10 after the year; "12/3" ends at 4.
std::size_t numericDate(std::string_view l, std::size_t i) {
  std::size_t j = i;
  while (j < l.size() && j - i < 2 && isDigit(l[j])) ++j;
  if (j == i || j >= l.size() || (l[j] != '/' && l[j] != '-')) return npos;
  const char sep = l[j];
  std::size_t k = j + 1;
  while (k < l.size() && k - j - 1 < 2 && isDigit(l[k])) ++k;
  if (k == j + 1) return npos;
  if (k < l.size() && l[k] == sep) {
    std::size_t y = k + 1;
    while (y < l.size() && y - k - 1 < 4 && isDigit(l[y])) ++y;
    // A year has two or four digits. With one or three, k stays behind the month and the phrase
    // ends there.
    if (y - k - 1 == 2 || y - k - 1 == 4) k = y;
  }
  // A digit right after the end means the number runs on, so "12-034" is no date.
  return (k < l.size() && isDigit(l[k])) ? npos : k;
}
std::size_t deadlineWord(std::string_view l, std::size_t i) {
  std::size_t e = matchPhrase(l, i, "deadline", true);
  if (e == npos) return npos;
  return untilStop(l, e);
}
std::size_t uiterlijk(std::string_view l, std::size_t i) {
  const std::size_t e = matchPhrase(l, i, "uiterlijk", true);
  return e == npos ? npos : untilStop(l, e);
}

}  // namespace

// Returns the deadline as written in the input, or an empty string. The ends found in the lowered
// copy are used to cut the input, so lowering must keep each byte in its place; that is why only
// ASCII is lowered.
std::string deadlinePhrase(std::string_view input) {
  const std::string lower = lowerAsciiCopy(input);
  static constexpr Finder kFinders[] = {voorWeekday, weekdayTime,  relativeWeek,
                                        endOfPeriod, dayWord,      dayMonth,
                                        numericDate, deadlineWord, uiterlijk};
  // Finders form the outer loop, so a stronger pattern late in the text beats a weaker one before
  // it. "Kan het morgen, of voor vrijdag?" gives "voor vrijdag". Reordering this table changes
  // results.
  for (Finder f : kFinders) {
    for (std::size_t i = 0; i < lower.size(); ++i) {
      if (!atWordStart(lower, i)) continue;
      const std::size_t end = f(lower, i);
      if (end == npos) continue;
      std::string phrase = trimCopy(input.substr(i, end - i));
      while (!phrase.empty() &&
             (phrase.back() == ',' || phrase.back() == '.' || phrase.back() == ';'))
        phrase.pop_back();
      return trimCopy(phrase);
    }
  }
  return {};
}

// Gives up to four bullets: a classification, at most two sentences and a deadline. Fixed texts
// answer an empty mail and one without a sentence over 8 units.
std::string offlineSummarize(std::string_view input) {
  const Split split = splitSender(input);
  if (trimCopy(split.body).empty()) return "• (Geen inhoud om samen te vatten)";
  const auto sentences = sentencesOf(split.body, 8);
  if (sentences.empty())
    return split.name.empty()
               ? "• Korte mail zonder duidelijke inhoud."
               : "• " + split.name + " stuurde een korte mail zonder duidelijke inhoud.";
  std::vector<std::pair<int, std::size_t>> ranked;
  for (std::size_t i = 0; i < sentences.size(); ++i) ranked.emplace_back(score(sentences[i]), i);
  // The stable sort leaves equal scores in mail order, so of two equal sentences the earlier one
  // is preferred.
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<std::size_t> chosen;
  bool allZero = true;
  for (std::size_t k = 0; k < ranked.size() && k < 3; ++k) {
    chosen.push_back(ranked[k].second);
    if (ranked[k].first != 0) allZero = false;
  }
  // All zeros mean that the ranking found no signal, so the opening sentences are used. With
  // scores -2, 0, 0, 0 the ranking picks sentences 1 to 3, and this step changes that to 0 to 2.
  if (allZero) {
    chosen.clear();
    for (std::size_t i = 0; i < sentences.size() && i < 3; ++i) chosen.push_back(i);
  }
  // Back to mail order, so the summary reads like the mail. The loop below therefore prints the
  // two earliest of the three chosen sentences, whatever their scores.
  std::sort(chosen.begin(), chosen.end());

  const std::string lower = text::toLower(split.body);
  std::vector<std::string> lines = {classification(lower, split.name)};
  for (std::size_t k = 0; k < chosen.size() && k < 2; ++k)
    lines.push_back(cut140(sentences[chosen[k]]));
  // Searches the whole body, so the deadline may come from a sentence that is not shown.
  const std::string deadline = deadlinePhrase(split.body);
  if (!deadline.empty() && lines.size() < 4) lines.push_back("Deadline: " + deadline + ".");
  std::string out;
  for (const auto& l : lines) {
    if (!out.empty()) out += '\n';
    out += "• " + l;
  }
  return out;
}

// Cuts the mail into pieces, keeps those with a request word and rewrites each as a short task.
// "hoi, kun je even de offerte sturen?" loses the greeting, the question form and the filler, and
// becomes "De offerte sturen."
std::string offlineActionItems(std::string_view input) {
  const Split split = splitSender(input);
  if (trimCopy(split.body).empty())
    return "• Geen mail-inhoud beschikbaar — geen actiepunten te bepalen.";
  std::vector<std::string> pieces;
  {
    // Line breaks end a piece here, unlike in sentencesOf, so list entries without punctuation
    // remain separate tasks.
    std::string current;
    const std::string& b = split.body;
    for (std::size_t i = 0; i < b.size(); ++i) {
      const char c = b[i];
      if (c == '\n') {
        pieces.push_back(current);
        current.clear();
        continue;
      }
      current += c;
      if ((c == '.' || c == '!' || c == '?') && (i + 1 == b.size() || isSpaceByte(b[i + 1]))) {
        pieces.push_back(current);
        current.clear();
      }
    }
    // The text after the last break is added even when empty; the length test below drops it.
    pieces.push_back(current);
  }
  static const std::initializer_list<std::string_view> kVerbs = {
      "kun",      "kunnen",  "kan",   "wil",        "wilt",          "willen",    "zou",
      "zouden",   "graag",   "stuur", "laat weten", "laat me weten", "reageer",   "bevestig",
      "deel",     "plan",    "lever", "review",     "akkoord",       "beoordeel", "controleer",
      "verstuur", "verzend", "maak",  "teken",      "mag",           "moet"};
  std::vector<std::string> items;
  for (const auto& raw : pieces) {
    std::string s = trimCopy(raw);
    if (text::utf16Length(s) <= 6) continue;
    const std::string lower = text::toLower(s);
    if (!anyWord(lower, kVerbs)) continue;
    // Taken before the sentence is rewritten and shortened, so a deadline in a part that is cut
    // away is still reported.
    const std::string deadline = deadlinePhrase(s);
    while (!s.empty() && (s.back() == '?' || s.back() == '.' || s.back() == '!')) s.pop_back();
    // A leading greeting up to its comma.
    for (auto g : {"hoi", "hi", "hey", "hallo", "beste", "dag", "geachte", "dear"}) {
      // The comma must come within the first 60 bytes; a later one more likely belongs to the
      // sentence than to the greeting.
      if (matchPhrase(s, 0, g) != npos && s.find(',') != npos && s.find(',') < 60) {
        s = trimCopy(std::string_view(s).substr(s.find(',') + 1));
        break;
      }
    }
    // Longer forms stand before the shorter ones they contain, such as "kunnen" before "kun" and
    // "zouden" before "zou".
    for (auto aux : {"kunnen", "kun", "kan", "zouden", "zou", "wilt", "willen", "wil", "mogen",
                     "mag", "moeten", "moet"}) {
      std::size_t e = matchPhrase(s, 0, aux);
      if (e == npos) continue;
      e = skipSpaces(s, e);
      std::size_t f = npos;
      for (auto p : {"jullie", "jij", "je", "u"})
        if ((f = matchPhrase(s, e, p)) != npos) break;
      // Without a pronoun this is no request to the reader in question form, so the sentence stays
      // whole.
      if (f == npos) break;
      f = skipSpaces(s, f);
      // At most one filler word is dropped.
      for (auto w : {"misschien", "even"}) {
        const std::size_t g = matchPhrase(s, f, w);
        if (g != npos) {
          f = skipSpaces(s, g);
          break;
        }
      }
      s = s.substr(f);
      break;
    }
    if (const std::size_t g = matchPhrase(s, 0, "graag"); g != npos) s = trimCopy(s.substr(g));
    // "kun je even?" has nothing left at this point. The test also protects s[0] and s.back()
    // below.
    if (s.empty()) continue;
    s[0] = upperAscii(s[0]);
    if (s.back() != '.' && s.back() != '!' && s.back() != '?') s += '.';
    std::string line = "• " + cut140(s);
    // Added after the cut, so the deadline doesn't count towards the 140 units and can't be cut
    // off.
    if (!deadline.empty()) line += "  \xE2\x8F\xB0 " + deadline;
    items.push_back(std::move(line));
    // The first five tasks in mail order are kept; the remaining pieces are not read.
    if (items.size() == 5) break;
  }
  if (items.empty())
    return split.name.empty()
               ? "• Geen concrete actie nodig — de mail bevat vooral informatie."
               : "• Geen concrete actie nodig — " + split.name + " deelt vooral informatie.";
  std::string out;
  for (const auto& i : items) {
    if (!out.empty()) out += '\n';
    out += i;
  }
  return out;
}

}  // namespace tarvel::assistant
