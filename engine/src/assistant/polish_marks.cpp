// Punctuation, commas before conjunctions, end marks, capitals and quotes.
#include <array>

#include "polish_rules.hpp"
#include "scan.hpp"

namespace tarvel::assistant::detail {
namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

bool isMark(char c) { return std::string_view(".,!?;:").find(c) != npos; }
bool isLetterStart(char c) {
  // ASCII letters and the two-byte Latin letters (À–ÿ and Latin Extended-A).
  const auto u = static_cast<unsigned char>(c);
  return isAsciiLetter(c) || u == 0xC3 || u == 0xC4 || u == 0xC5;
}
// Needs i below s.size(). Near the end substr returns fewer than three bytes, which simply fail to
// match.
bool isSentenceEnd(std::string_view s, std::size_t i) {
  if (s[i] == '.' || s[i] == '!' || s[i] == '?') return true;
  return s.substr(i, 3) == kEllipsis;
}
// Call it only where isSentenceEnd holds: a negative byte there is the first of the three ellipsis
// bytes, and the other marks take one byte.
std::size_t markLength(std::string_view s, std::size_t i) { return s[i] < 0 ? 3 : 1; }

constexpr std::array<std::string_view, 13> kConjunctions = {
    "maar",   "dus",  "want",    "omdat",     "zodat",   "hoewel", "terwijl",
    "tenzij", "mits", "doordat", "aangezien", "voordat", "nadat"};

constexpr std::string_view kQuestionStarts[] = {
    "wat",    "wie",    "waar",   "wanneer", "waarom", "hoe",    "welke",  "welk",   "kun",
    "kan",    "kunt",   "kunnen", "wil",     "wilt",   "willen", "ben",    "bent",   "is",
    "zijn",   "was",    "waren",  "heb",     "hebt",   "heeft",  "hebben", "mag",    "mogen",
    "moet",   "moeten", "doe",    "doet",    "doen",   "weet",   "zou",    "zouden", "klopt",
    "klopte", "past",   "paste",  "lukt",    "lukte",  "werkt",  "werkte", "valt",   "gaat",
    "denk",   "denkt",  "vind",   "vindt",   "zeg",    "zegt",   "snap",   "zal",    "zullen"};

constexpr std::string_view kExclaimStarts[] = {
    "top",     "super",    "gefeliciteerd", "gelukkig nieuwjaar", "gefeli",
    "wat een", "wauw",     "fantastisch",   "geweldig",           "goed gedaan",
    "mooi",    "prachtig", "heerlijk"};

// Looks at each word start for a word of `first`, white space and a word of `second`. With
// needWordAfter a further word must follow: "vraag of je komt" matches on "of je", but the same
// text ending at "je" does not.
bool containsWordSequence(std::string_view lower, std::initializer_list<std::string_view> first,
                          std::initializer_list<std::string_view> second, bool optionalMisschien,
                          bool needWordAfter) {
  for (std::size_t i = 0; i < lower.size(); ++i) {
    if (!atWordStart(lower, i)) continue;
    for (auto a : first) {
      std::size_t e = matchPhrase(lower, i, a, true);
      if (e == npos) continue;
      std::size_t j = e;
      while (j < lower.size() && isSpaceByte(lower[j])) ++j;
      // No white space after the first word, as before a comma or at the end, so no pair can begin
      // at this position.
      if (j == e) break;
      for (auto b : second) {
        std::size_t f = matchPhrase(lower, j, b, true);
        if (f == npos) continue;
        if (!needWordAfter) return true;
        std::size_t k = f;
        while (k < lower.size() && isSpaceByte(lower[k])) ++k;
        if (k == f) {
          if (!optionalMisschien) return f < lower.size() && lower[f] == ' ';
          break;
        }
        if (optionalMisschien) {
          const std::size_t m = matchPhrase(lower, k, "misschien", true);
          if (m != npos) {
            std::size_t n = m;
            while (n < lower.size() && isSpaceByte(lower[n])) ++n;
            if (n > m && n < lower.size() && isWordByte(lower[n])) return true;
          }
        }
        if (k < lower.size() && isWordByte(lower[k])) return true;
      }
      break;
    }
  }
  return false;
}

// Returns the mark to add, or 0 for none. The tests run in order and the first hit decides: no
// mark needed, question by first word, question by word pair, exclamation, and a point for the
// rest.
char endMarkFor(std::string_view sentence) {
  auto trimmed = trimCopy(sentence);
  if (trimmed.empty()) return 0;
  // "(… agenda.)" already ends: look inside closing brackets and quotes.
  std::string_view inner = trimmed;
  while (!inner.empty() && (inner.back() == ')' || inner.back() == '"' || inner.back() == '\''))
    inner.remove_suffix(1);
  for (std::string_view q : {"\xE2\x80\x9D", "\xE2\x80\x99"})
    while (inner.size() >= 3 && inner.substr(inner.size() - 3) == q) inner.remove_suffix(3);
  if (inner.size() < trimmed.size() && !inner.empty() &&
      std::string_view(".!?").find(inner.back()) != npos)
    return 0;
  const char last = trimmed.back();
  if (last == '.' || last == '!' || last == '?' || last == ',' || last == ':' || last == ';')
    return 0;
  if (trimmed.size() >= 3 && trimmed.substr(trimmed.size() - 3) == kEllipsis) return 0;
  if (trimmed.find_first_of(" \t") == npos) return 0;  // a single word
  // A ? may stand inside a sentence, since eachSentence cuts only before white space: in "kom je?"
  // vroeg hij, with the quotes, it is followed by a quote, and no mark is added.
  if (trimmed.find('?') != npos) return 0;
  const std::string lower = lowerAsciiCopy(trimmed);
  std::string first;
  // Keeps only the letters of the first word, so an opening quote or bracket does not hide a
  // question word.
  for (char c : lower.substr(0, lower.find(' ')))
    if (isAsciiLetter(c)) first += c;
  for (auto q : kQuestionStarts)
    if (first == q) return '?';
  // Catches questions that do not open with a question word: in "jan, kun je komen" the first word
  // is "jan", but "kun je" followed by "komen" gives a ?.
  if (containsWordSequence(lower, {"zou", "kun", "kan", "wil", "mag", "moet"},
                           {"je", "jij", "u", "jullie", "we", "wij"}, true, true) ||
      containsWordSequence(lower, {"klopt", "past", "werkt", "lukt"}, {"dat", "het", "dit"}, false,
                           false) ||
      containsWordSequence(lower, {"of"}, {"je", "jij", "u", "jullie", "we", "wij"}, false, true))
    return '?';
  for (auto e : kExclaimStarts)
    if (lower.compare(0, e.size(), e) == 0 && matchPhrase(lower, 0, e, true) != npos) return '!';
  return '.';
}

// Calls f(sentence) for each sentence of a line and joins the results with single spaces.
template <class F>
std::string eachSentence(std::string_view line, F f) {
  std::string out;
  std::size_t start = 0;
  auto emit = [&](std::string_view piece) {
    // Pieces are trimmed and empty ones skipped, so f gets real text and the spacing between
    // sentences comes out as one space.
    const auto t = trimCopy(piece);
    if (t.empty()) return;
    if (!out.empty()) out += ' ';
    out += f(t);
  };
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (!isSentenceEnd(line, i)) continue;
    const std::size_t end = i + markLength(line, i);
    // A mark counts only before white space or at the end of the line. "3.5" stays whole, and
    // "wat?! ja" is cut once, after the !.
    if (end < line.size() && !isSpaceByte(line[end])) continue;
    emit(line.substr(start, end - start));
    start = end;
    // Moves to the last byte of the mark, so that the loop does not read the rest of an ellipsis
    // as text.
    i = end - 1;
  }
  // The text after the last mark, which is where an end mark is usually still due.
  emit(line.substr(start));
  return out;
}

}  // namespace

// Takes blanks away before a mark and adds a space after it only when a letter follows: "ja ,nee"
// becomes "ja, nee", while "3.5" and "..." stay as they are. Other runs of blanks shrink to one
// space.
std::string fixPunctuation(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 16);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (isMark(c)) {
      while (!out.empty() && isBlank(out.back())) out.pop_back();
      out += c;
      if (i + 1 < s.size() && isLetterStart(s[i + 1])) out += ' ';
      continue;
    }
    if (isBlank(c)) {
      if (!out.empty() && out.back() == ' ') continue;
      out += ' ';
      continue;
    }
    // Blanks at a line end go before the new line is written, so a line of blanks is truly empty
    // when collapseBlankRuns sees it.
    if (c == '\n')
      while (!out.empty() && isBlank(out.back())) out.pop_back();
    out += c;
  }
  return collapseBlankRuns(out);
}

// Adds a comma only where the text before the white space ends in a word byte. "ik kom maar later"
// becomes "ik kom, maar later"; a second run finds the comma there and adds nothing.
std::string addConjunctionCommas(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 16);
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (atWordStart(s, i) && i >= 2 && isSpaceByte(s[i - 1])) {
      std::size_t ws = i;
      while (ws > 0 && isSpaceByte(s[ws - 1])) --ws;
      if (ws > 0 && isWordByte(s[ws - 1])) {
        for (auto c : kConjunctions) {
          if (matchPhrase(s, i, c) == npos) continue;
          // The blanks are already in `out`: put the comma before them.
          const std::size_t blanks = i - ws;
          // In that example ws is 6 and i is 7, so one blank is counted back from the end of
          // `out`. Counting from the end stays right after earlier commas have made `out` longer
          // than s.
          out.insert(out.size() - blanks, ",");
          break;
        }
      }
    }
    out += s[i];
  }
  return out;
}

// Works line by line, so a line without a mark is closed by itself and empty lines remain. Commas
// are set per sentence, so a conjunction that opens one gets none.
std::string addEndMarks(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 32);
  const auto lines = splitLines(s);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    if (n) out += '\n';
    out += eachSentence(lines[n], [](const std::string& sentence) {
      std::string t = addConjunctionCommas(sentence);
      if (const char mark = endMarkFor(t)) t += mark;
      return t;
    });
  }
  return out;
}

// `start` means that the next character may be raised. White space leaves it set, but any other
// character clears it, so after a digit or quote the following letter keeps its case.
std::string capitalize(std::string_view s) {
  std::string out(s);
  bool start = true;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const char c = out[i];
    if (start && c >= 'a' && c <= 'z') out[i] = upperAscii(c);
    if (c == '\n') {
      start = true;
    } else if (isSentenceEnd(out, i)) {
      const std::size_t end = i + markLength(out, i);
      // The point in "3.5" has no white space after it and starts no sentence.
      start = end < out.size() && isSpaceByte(out[end]);
      i = end - 1;
    } else if (!isSpaceByte(c) || !start) {
      start = false;
    }
  }
  return out;
}

std::string typographicQuotes(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 16);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c != '"' && c != '\'') {
      out += c;
      continue;
    }
    // Looks at the character before in the input, not in `out`. At the start, after white space or
    // after "(" the quote opens; elsewhere it closes, which also gives "foto's" its apostrophe.
    const bool opening = i == 0 || isSpaceByte(s[i - 1]) || s[i - 1] == '(';
    if (c == '"')
      out += opening ? "\xE2\x80\x9C" : "\xE2\x80\x9D";
    else
      out += opening ? "\xE2\x80\x98" : "\xE2\x80\x99";
  }
  return out;
}

}  // namespace tarvel::assistant::detail
