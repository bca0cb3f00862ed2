/*
 * Scans text byte by byte in forward passes, without regular expressions. matchPhrase is the base
 * for the phrase tests and for the scheme check in urlEnd; urlEnd and domainEnd find the spans for
 * hasUrl, hasEmailAddress and mask. mask moves those spans into a list, the caller edits the
 * remaining text, and unmask puts them back from that same list. The functions keep no state
 * between calls.
 */
#include "scan.hpp"

#include "tarvel/text/utf.hpp"

namespace tarvel::assistant::detail {

// Checks the boundary at the end but not at i, so callers that need a whole word test the byte
// before i themselves. The phrase must not be empty, because its last byte is read.
std::size_t matchPhrase(std::string_view s, std::size_t i, std::string_view phrase,
                        bool exactCase) {
  std::size_t j = i;
  for (std::size_t k = 0; k < phrase.size(); ++k) {
    const char p = phrase[k];
    if (p == ' ') {
      // A space in the phrase needs at least one white space byte and then takes the whole run,
      // new lines included.
      if (j >= s.size() || !isSpaceByte(s[j])) return npos;
      while (j < s.size() && isSpaceByte(s[j])) ++j;
      continue;
    }
    if (j >= s.size()) return npos;
    const char c = exactCase ? s[j] : lowerAscii(s[j]);
    if (c != p) return npos;
    ++j;
  }
  // "meeting" fails on "meetings" but matches "meeting,". A phrase ending in punctuation has no
  // such boundary.
  if (j < s.size() && isWordByte(s[j]) && isWordByte(phrase.back())) return npos;
  return j;
}

std::size_t countPhrase(std::string_view lower, std::string_view phrase) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < lower.size(); ++i) {
    if (lower[i] != phrase[0]) continue;
    if (isWordByte(phrase[0]) && i > 0 && isWordByte(lower[i - 1])) continue;
    const std::size_t end = matchPhrase(lower, i, phrase, true);
    if (end != npos) {
      ++n;
      // The loop adds one, so the search resumes right at the end of the match and occurrences do
      // not overlap.
      i = end - 1;
    }
  }
  return n;
}

bool hasPhrase(std::string_view lower, std::string_view phrase) {
  // Jumps to candidates by the first word alone, since the space after it may stand for a longer
  // run in the text. For a phrase without a space, find gives npos and substr returns the whole
  // phrase.
  for (std::size_t i = lower.find(phrase.substr(0, phrase.find(' '))); i != npos;
       i = lower.find(phrase.substr(0, phrase.find(' ')), i + 1)) {
    if (isWordByte(phrase[0]) && i > 0 && isWordByte(lower[i - 1])) continue;
    if (matchPhrase(lower, i, phrase, true) != npos) return true;
  }
  return false;
}

bool startsWithWord(std::string_view s, std::string_view word) {
  return matchPhrase(s, 0, word) != npos;
}

bool startsWithAnyWord(std::string_view s, const std::vector<std::string_view>& words) {
  for (auto w : words)
    if (startsWithWord(s, w)) return true;
  return false;
}

std::string lowerAsciiCopy(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lowerAscii(c);
  return out;
}

std::vector<std::string_view> splitLines(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  // Runs one step past the end to store the last line. Empty input gives one empty line, and "a\n"
  // gives "a" and "", so joinLines restores the text exactly. The views point into s, which must
  // outlive them.
  for (std::size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == '\n') {
      out.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

std::string joinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) out += '\n';
    out += lines[i];
  }
  return out;
}

std::string collapseBlankRuns(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t run = 0;
  for (char c : s) {
    if (c == '\n') {
      // A blank between two new lines resets the count, so stripLineEnds must run first if lines
      // holding just blanks are to count as empty.
      if (++run > 2) continue;
    } else {
      run = 0;
    }
    out += c;
  }
  return out;
}

std::string trimCopy(std::string_view s) { return std::string(text::trim(s)); }

// Removes blanks from the output just before each new line is added. A "\r" is not a blank, so in
// "a \r\n" the space stays unless normalizeNewlines ran earlier.
std::string stripLineEnds(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c == '\n')
      while (!out.empty() && isBlank(out.back())) out.pop_back();
    out += c;
  }
  while (!out.empty() && isBlank(out.back())) out.pop_back();
  return out;
}

std::string normalizeNewlines(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r') {
      out += '\n';
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::size_t urlEnd(std::string_view s, std::size_t i) {
  if (i > 0 && isWordByte(s[i - 1])) return npos;
  std::size_t j;
  if ((j = matchPhrase(s, i, "https")) == npos && (j = matchPhrase(s, i, "http")) == npos) {
    if (s.size() - i < 5 || lowerAsciiCopy(s.substr(i, 4)) != "www.") return npos;
    j = i + 4;
    if (j >= s.size() || isSpaceByte(s[j])) return npos;
  } else {
    if (s.substr(j, 3) != "://") return npos;
    j += 3;
  }
  while (j < s.size() && !isSpaceByte(s[j]) && s[j] != ')' && s[j] != ']' && s[j] != '>' &&
         s[j] != '"' && s[j] != '\'')
    ++j;
  return j;
}

bool isAddressByte(char c) {
  return isAsciiLetter(c) || isDigit(c) || c == '.' || c == '_' || c == '%' || c == '+' || c == '-';
}

namespace {

// The end of the domain after an "@" at `at`, when it looks like one (a dot inside), else npos.
std::size_t domainEnd(std::string_view s, std::size_t at) {
  std::size_t j = at + 1;
  while (j < s.size() && (isAsciiLetter(s[j]) || isDigit(s[j]) || s[j] == '.' || s[j] == '-')) ++j;
  while (j > at + 1 && (s[j - 1] == '.' || s[j - 1] == '-')) --j;
  const auto domain = s.substr(at + 1, j - at - 1);
  const auto dot = domain.find('.');
  if (domain.empty() || dot == npos || dot == 0) return npos;
  return j;
}

// The placeholder's code point is its index in the span list, counted from U+E000. Its UTF-8 bytes
// are all 0x80 or higher, so it counts as a word byte for the boundary tests.
void appendMark(std::size_t index, std::string& out) {
  text::appendUtf8(static_cast<char32_t>(0xE000 + index), out);
}

constexpr std::size_t kMaxMarks = 0xF8FF - 0xE000;

}  // namespace

bool hasEmailAddress(std::string_view s) {
  for (std::size_t at = s.find('@'); at != npos; at = s.find('@', at + 1)) {
    if (at > 0 && isAddressByte(s[at - 1]) && s[at - 1] != '.' && domainEnd(s, at) != npos)
      return true;
  }
  return false;
}

bool hasUrl(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = lowerAscii(s[i]);
    if ((c == 'h' || c == 'w') && urlEnd(s, i) != npos) return true;
  }
  return false;
}

// Tries web addresses first, then e-mail addresses, then numbers, so that digits or an "@" inside
// a link stay part of the link.
Masked mask(std::string_view s) {
  Masked m;
  m.text.reserve(s.size());
  auto keep = [&](std::string span) {
    // Once the placeholders run out, a span stays in the text as it is: no longer shielded from
    // the rules, but not lost.
    if (m.spans.size() >= kMaxMarks) {
      m.text += span;
      return;
    }
    appendMark(m.spans.size(), m.text);
    m.spans.push_back(std::move(span));
  };
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    const auto lc = lowerAscii(c);
    if (lc == 'h' || lc == 'w') {
      std::size_t end = urlEnd(s, i);
      if (end != npos) {
        // A closing mark belongs to the sentence, not to the address.
        while (end > i && std::string_view(".,;:!?").find(s[end - 1]) != npos) --end;
        keep(std::string(s.substr(i, end - i)));
        i = end;
        continue;
      }
    }
    if (c == '@' && !m.text.empty()) {
      std::size_t local = m.text.size();
      while (local > 0 && isAddressByte(m.text[local - 1])) --local;
      while (local < m.text.size() && m.text[local] == '.') ++local;
      const std::size_t end = domainEnd(s, i);
      if (local < m.text.size() && end != npos) {
        std::string span = m.text.substr(local) + std::string(s.substr(i, end - i));
        m.text.resize(local);
        keep(std::move(span));
        i = end;
        continue;
      }
    }
    if (isDigit(c) && (i == 0 || !isWordByte(s[i - 1]))) {
      std::size_t j = i;
      while (j < s.size() && isDigit(s[j])) ++j;
      // A separator belongs to the number when a digit follows, so "1.250,50" and "14:30" are one
      // span each while the full stop after "12." stays outside.
      while (j + 1 < s.size() && (s[j] == '.' || s[j] == ',' || s[j] == ':') && isDigit(s[j + 1])) {
        ++j;
        while (j < s.size() && isDigit(s[j])) ++j;
      }
      if (j < s.size() && (isAddressByte(s[j]) || s[j] == '@')) {
        // Part of a word or an address ("mp3", "06jan@x.nl"): not a number of its own.
        m.text.append(s.substr(i, j - i));
        i = j;
        continue;
      }
      keep(std::string(s.substr(i, j - i)));
      i = j;
      continue;
    }
    // These two lead bytes cover U+E000 to U+FFFF, which is wider than the private-use range,
    // hence the exact check after decoding.
    if (static_cast<unsigned char>(c) == 0xEE || static_cast<unsigned char>(c) == 0xEF) {
      // A private-use character of the input itself must not read as a placeholder.
      const auto cp = text::codePointAt(s, i);
      if (cp.cp >= 0xE000 && cp.cp <= 0xF8FF) {
        keep(std::string(s.substr(i, cp.len)));
        i += cp.len;
        continue;
      }
    }
    m.text += c;
    ++i;
  }
  return m;
}

std::string unmask(std::string_view s, const std::vector<std::string>& spans) {
  if (spans.empty()) return std::string(s);
  std::string out;
  out.reserve(s.size() + 64);
  for (std::size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) == 0xEE || static_cast<unsigned char>(s[i]) == 0xEF) {
      const auto cp = text::codePointAt(s, i);
      const std::size_t index = cp.cp - 0xE000;
      // Looks spans up by index and not by order, so a rule may move, repeat or drop a
      // placeholder. An index beyond the list is copied unchanged.
      if (cp.cp >= 0xE000 && index < spans.size()) {
        out += spans[index];
        i += cp.len;
        continue;
      }
    }
    out += s[i++];
  }
  return out;
}

}  // namespace tarvel::assistant::detail
