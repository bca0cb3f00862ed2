// A mail body through the polisher: greeting, closing and a forwarded part kept in shape.
#include <algorithm>
#include <optional>

#include "polish_rules.hpp"
#include "scan.hpp"
#include "tarvel/assistant/polish.hpp"
#include "tarvel/text/utf.hpp"

namespace tarvel::assistant {
namespace {

using namespace detail;

constexpr std::string_view kGreetings[] = {"hi",  "hey",   "hé",      "hoi", "hallo",
                                           "dag", "beste", "geachte", "dear"};
// Order matters, because startsWithAny stops at the first match. With "best" ahead of "best
// regards", isBareClosing would find " regards" left over and reject the line.
constexpr std::string_view kClosings[] = {"met vriendelijke groet",
                                          "hartelijke groet",
                                          "vriendelijke groet",
                                          "groetjes",
                                          "groet",
                                          "cheers",
                                          "kind regards",
                                          "best regards",
                                          "warm regards",
                                          "best",
                                          "thanks",
                                          "thx",
                                          "grx",
                                          "tot",
                                          "x"};
constexpr std::string_view kForwardMarkers[] = {"---------- Doorgestuurd bericht ----------",
                                                "---------- Forwarded message ----------"};
constexpr std::string_view kSentenceStarters[] = {
    "het",          "de",   "dit",    "dat",     "die",       "los",       "maar",      "want",
    "ook",          "als",  "we",     "wij",     "ik",        "jij",       "je",        "u",
    "zo",           "dan",  "daarna", "daarmee", "specifiek", "inclusief", "exclusief", "verder",
    "bijvoorbeeld", "een",  "op",     "in",      "voor",      "met",       "zonder",    "the",
    "this",         "that", "also",   "if",      "please",    "note"};

std::string_view leftTrim(std::string_view s) {
  while (!s.empty() && isSpaceByte(s.front())) s.remove_prefix(1);
  return s;
}

// Gives the offset just past the matched phrase, not its place in the list, so callers can go on
// reading from there; npos means no match.
template <std::size_t N>
std::size_t startsWithAny(std::string_view s, const std::string_view (&list)[N]) {
  for (auto w : list) {
    const std::size_t e = matchPhrase(s, 0, w);
    if (e != npos) return e;
  }
  return npos;
}

// Closing words, an optional comma and nothing else on the line.
bool isBareClosing(std::string_view line) {
  std::size_t e = startsWithAny(line, kClosings);
  if (e == npos) return false;
  if (e < line.size() && line[e] == ',') ++e;
  while (e < line.size() && isBlank(line[e])) ++e;
  return e == line.size();
}

// A greeting word followed by at most 120 characters without . ? ! (an optional comma).
bool isShortGreeting(std::string_view paragraph) {
  const std::size_t e = startsWithAny(paragraph, kGreetings);
  if (e == npos) return false;
  const auto rest = paragraph.substr(e);
  // The rest starts right after the greeting word, so a comma or blank there takes up one of the
  // 121 units.
  return text::utf16Length(rest) <= 121 && rest.find_first_of(".?!\n") == npos;
}

// Only spaces are merged; new lines pass through, so the line structure of the tail survives.
std::string collapseDoubleSpaces(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out += c;
  }
  return out;
}

// Changes a single byte, and an index at or past the end leaves the string as it is.
std::string upperFirstLetterAt(std::string s, std::size_t i) {
  if (i < s.size()) s[i] = upperAscii(s[i]);
  return s;
}

// Removes star pairs from left to right, whether or not they are balanced: "***a" becomes "*a".
std::string stripBold(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '*' && i + 1 < s.size() && s[i + 1] == '*') {
      ++i;
      continue;
    }
    out += s[i];
  }
  return out;
}

std::size_t wordCount(std::string_view s) {
  std::size_t n = 0;
  bool in = false;
  for (char c : s) {
    if (isSpaceByte(c)) {
      in = false;
    } else if (!in) {
      in = true;
      ++n;
    }
  }
  return n;
}

std::string withoutFinalPoint(std::string s) {
  if (!s.empty() && s.back() == '.') s.pop_back();
  return lowerAsciiCopy(text::toLower(s));
}

// Each copy stops at its third white space byte, so a shorter text is compared whole: "nieuwe
// datum" does not match "nieuwe datum voor mei". Two empty texts do not match.
bool sharesFirstThreeWords(std::string_view a, std::string_view b) {
  std::string wa, wb;
  std::size_t na = 0, nb = 0;
  for (char c : a) {
    if (isSpaceByte(c) && ++na >= 3) break;
    wa += c;
  }
  for (char c : b) {
    if (isSpaceByte(c) && ++nb >= 3) break;
    wb += c;
  }
  return !wa.empty() && wa == wb;
}

// The text of a line that holds only '**text**' (optionally with a point after it).
std::optional<std::string> boldLineText(std::string_view line) {
  auto t = text::trim(line);
  if (!t.empty() && t.back() == '.') t.remove_suffix(1);
  // Five bytes is the least that can hold two star pairs and one character.
  if (t.size() < 5 || t.substr(0, 2) != "**" || t.substr(t.size() - 2) != "**") return {};
  const auto inner = t.substr(2, t.size() - 4);
  // A star pair inside means separate bold parts: "**a** b **c**" is ordinary text, not a bold
  // line.
  if (inner.find("**") != npos || text::trim(inner).empty()) return {};
  return std::string(text::trim(inner));
}

// Acts only on lines that are bold as a whole. Such a line goes when the text has fewer than 150
// words, or when it repeats the next line that is not blank; all other lines are kept with their
// stars.
std::string dropDecorativeBold(std::string_view s) {
  const auto lines = splitLines(s);
  const bool shortText = wordCount(stripBold(s)) < 150;
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto bold = boldLineText(lines[i]);
    if (!bold) {
      kept.emplace_back(lines[i]);
      continue;
    }
    std::string_view next;
    for (std::size_t j = i + 1; j < lines.size(); ++j)
      if (!text::trim(lines[j]).empty()) {
        next = text::trim(lines[j]);
        break;
      }
    const std::string b = withoutFinalPoint(*bold);
    const std::string n = lowerAsciiCopy(text::toLower(next));
    const std::size_t len = text::utf16Length(b);
    // Three ways to repeat: the next line begins with the bold text, holds it anywhere (from 8
    // units), or has the same first three words (from 4 units). "nieuwe datum voor overleg" before
    // "nieuwe datum voor de training" is caught by the third. The minimum lengths keep a short
    // heading from matching by chance inside a longer word. With no next line, none of them holds.
    const bool repeats = (!n.empty() && n.compare(0, b.size(), b) == 0) ||
                         (len >= 8 && contains(n, b)) || (len >= 4 && sharesFirstThreeWords(b, n));
    if (repeats || shortText) continue;
    kept.emplace_back(lines[i]);
  }
  // A dropped line leaves the blank lines around it next to each other, so they are collapsed
  // here.
  return collapseBlankRuns(joinLines(kept));
}

// Puts a paragraph break after ? or ! when white space and a starter word follow: "kan dat? het is
// klaar" is split before "het". Text without either mark is returned at once.
std::string breakAfterQuestions(std::string_view s) {
  if (s.find_first_of("?!") == npos) return std::string(s);
  std::string out;
  out.reserve(s.size() + 16);
  std::size_t paraStart = 0;
  bool greetingParagraph = false;
  auto startParagraph = [&](std::size_t at) {
    std::size_t end = s.find("\n\n", at);
    if (end == npos) end = s.size();
    greetingParagraph = isShortGreeting(trimCopy(s.substr(at, end - at)));
  };
  startParagraph(0);
  for (std::size_t i = 0; i < s.size(); ++i) {
    out += s[i];
    if (s[i] == '\n' && i + 1 < s.size() && s[i + 1] == '\n') {
      paraStart = i + 1;
      // The index is that of the second new line, so the search for the next "\n\n" starts beyond
      // this break; trimCopy drops the new line itself.
      startParagraph(paraStart);
      continue;
    }
    if (greetingParagraph || (s[i] != '?' && s[i] != '!')) continue;
    std::size_t j = i + 1;
    while (j < s.size() && isSpaceByte(s[j])) ++j;
    // Nothing to split when no white space follows the mark or the text ends. In "wat?! het" the ?
    // is passed over here and the ! makes the break.
    if (j == i + 1 || j >= s.size()) continue;
    // A paragraph break that is already there is not doubled.
    if (s.substr(i + 1, j - i - 1).find("\n\n") != npos) continue;
    if (startsWithAny(s.substr(j), kSentenceStarters) == npos) continue;
    out += "\n\n";
    // The white space up to j is replaced by the break; the loop's own step then lands on the
    // starter word.
    i = j - 1;
  }
  return out;
}

}  // namespace

bool isGreetingLine(std::string_view line) {
  return startsWithAny(text::trim(line), kGreetings) != npos;
}

// Looser than isBareClosing: only the start of the line counts, so "thanks for the update" is a
// closing line here but not a bare one.
bool isClosingLine(std::string_view line) {
  return startsWithAny(text::trim(line), kClosings) != npos;
}

// Cuts the mail into body, tail (from the first bare closing) and forwarded part. Only the body
// goes through polishText; the tail just loses extra white space. The shaping at the end runs over
// the joined whole.
std::string polishMailText(std::string_view input) {
  if (trimCopy(input).empty()) return std::string(input);
  const std::string all = normalizeNewlines(input);
  std::size_t marker = npos;
  // npos is the largest value, so std::min keeps the earliest marker, and npos remains when none
  // is found. The substr below then takes the whole text.
  for (auto m : kForwardMarkers) marker = std::min(marker, all.find(m));
  // A view into `all`, which must stay unchanged while `intro` is in use.
  const std::string_view intro = std::string_view(all).substr(0, marker);
  const std::string quoted = marker == npos ? std::string() : all.substr(marker);
  // A mail that opens with the forwarded part goes back exactly as it came, with its own line
  // ends.
  if (trimCopy(intro).empty()) return std::string(input);

  // The tail starts at the first bare closing line that has a line after it.
  std::size_t tailAt = intro.size();
  std::size_t lineStart = 0;
  while (lineStart < intro.size()) {
    const std::size_t nl = intro.find('\n', lineStart);
    // A closing on the last line has nothing after it, so it stays in the body and is polished
    // along.
    if (nl == npos) break;
    if (isBareClosing(intro.substr(lineStart, nl - lineStart))) {
      tailAt = lineStart;
      break;
    }
    lineStart = nl + 1;
  }
  std::string body = polishText(intro.substr(0, tailAt)).text;
  body = breakAfterQuestions(dropDecorativeBold(body));
  const std::string tail =
      collapseDoubleSpaces(collapseBlankRuns(stripLineEnds(intro.substr(tailAt))));
  // polishText leaves at most one new line at the edge of the body, so a blank line before the
  // closing is lost by now. This only keeps body and tail on separate lines; the blank line is
  // left to the last loop.
  if (!body.empty() && !tail.empty() && body.back() != '\n') body += '\n';
  std::string out = body + tail;
  if (!quoted.empty() && !trimCopy(out).empty()) {
    while (!out.empty() && isSpaceByte(out.back())) out.pop_back();
    out += "\n\n" + quoted;
  }

  // A lower-case letter after an opening greeting word, and the first letter.
  {
    // leftTrim shortens from the front only, so the difference in size is the offset of the first
    // character that is not white space.
    const std::size_t lead = out.size() - leftTrim(out).size();
    for (auto g : {"hoi", "hé", "hey", "beste", "geachte", "dag", "hallo"}) {
      const std::size_t e = matchPhrase(out, lead, g);
      if (e == npos) continue;
      std::size_t k = e;
      while (k < out.size() && isBlank(out[k])) ++k;
      // A blank must follow the greeting word. In "beste jan," e is 5 and k is 6, so the j becomes
      // J; in "dag, jan" k equals e and nothing changes here.
      if (k > e) out = upperFirstLetterAt(std::move(out), k);
      break;
    }
    out = upperFirstLetterAt(std::move(out), lead);
  }

  // Blank lines after the greeting and before the first closing.
  std::vector<std::string> shaped;
  for (auto line : splitLines(out)) shaped.emplace_back(line);
  // isGreetingLine has to come before back(): it ensures that the trimmed line is not empty.
  if (shaped.size() > 1 && isGreetingLine(shaped[0]) && text::trim(shaped[0]).back() == ',' &&
      !text::trim(shaped[1]).empty())
    shaped.insert(shaped.begin() + 1, std::string());
  // Starts at 1 because each step looks at the line before. The insert shifts the closing to i +
  // 1, and the break keeps it from being examined again.
  for (std::size_t i = 1; i < shaped.size(); ++i) {
    if (isClosingLine(shaped[i]) && !text::trim(shaped[i - 1]).empty()) {
      shaped.insert(shaped.begin() + static_cast<std::ptrdiff_t>(i), std::string());
      break;
    }
  }
  return trimCopy(stripLineEnds(joinLines(shaped)));
}

// Drops a greeting or closing that repeats the last one, ignoring case and outer white space.
// Blank lines do not reset the memory, so "hoi jan,", an empty line and "hoi jan," keep one
// greeting; with ordinary text between them both stay.
std::string dedupeGreetingLines(std::string_view input) {
  std::vector<std::string> kept;
  std::string lastGreeting, lastClosing;
  const std::string all = normalizeNewlines(input);
  for (auto raw : splitLines(all)) {
    std::string line(raw);
    while (!line.empty() && isSpaceByte(line.back())) line.pop_back();
    const std::string key = lowerAsciiCopy(text::toLower(text::trim(line)));
    if (isGreetingLine(line)) {
      if (key == lastGreeting) continue;
      lastGreeting = key;
      // A greeting and a closing reset each other, so the same closing may return after a new
      // greeting.
      lastClosing.clear();
    } else if (isClosingLine(line)) {
      if (key == lastClosing) continue;
      lastClosing = key;
      lastGreeting.clear();
    } else if (!key.empty()) {
      lastGreeting.clear();
      lastClosing.clear();
    }
    kept.push_back(std::move(line));
  }
  return trimCopy(collapseBlankRuns(joinLines(kept)));
}

// Keeps what lies between an opening greeting line and the first closing line. The greeting counts
// only as the first line that is not blank; otherwise that line belongs to the core.
GreetingSplit splitGreetingAndClosing(std::string_view input) {
  GreetingSplit out;
  const std::string all = normalizeNewlines(input);
  const auto lines = splitLines(all);
  std::size_t i = 0;
  while (i < lines.size() && text::trim(lines[i]).empty()) ++i;
  if (i < lines.size() && isGreetingLine(lines[i])) {
    out.hadGreeting = true;
    ++i;
    while (i < lines.size() && text::trim(lines[i]).empty()) ++i;
  }
  std::vector<std::string> core;
  for (; i < lines.size(); ++i) {
    // Everything from this line on is left out, names under the closing included. The start of the
    // line decides, so "tot morgen" ends the core too.
    if (isClosingLine(lines[i])) {
      out.hadClosing = true;
      break;
    }
    core.emplace_back(lines[i]);
  }
  out.core = trimCopy(joinLines(core));
  return out;
}

}  // namespace tarvel::assistant
