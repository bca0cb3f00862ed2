// The language of an incoming mail from function words and letters, by whole-word counts.
#include <array>

#include "scan.hpp"
#include "tarvel/assistant/polish.hpp"
#include "tarvel/text/utf.hpp"

namespace tarvel::assistant {
namespace {

using namespace detail;

// The views point at string literals, which live as long as the program. An empty letters string
// means the language is judged by its words alone.
struct Language {
  std::string_view code;
  std::string_view name;
  std::vector<std::string_view> words;
  std::u32string letters;  // one point each
};

// Built once, on the first call. The order matters: guessMailLanguage addresses Dutch as index 1
// and keeps five scores in step with this list.
const std::array<Language, 5>& languages() {
  static const std::array<Language, 5> list = {{
      {"en",
       "English",
       {"the",         "you",        "your",     "for",     "with",         "from",
        "that",        "this",       "please",   "thanks",  "thank you",    "hello",
        "dear",        "hi ",        "regards",  "best ",   "kind regards", "would",
        "could",       "should",     "attached", "meeting", "follow up",    "looking forward",
        "let me know", "best wishes"},
       U""},
      {"nl",
       "Dutch",
       {"de",     "het",    "een",      "van",       "voor",         "met",
        "graag",  "alvast", "bedankt",  "hartelijk", "vriendelijke", "groet",
        "hoi",    "hallo",  "beste",    "geachte",   "alsjeblieft",  "wil",
        "kunnen", "zouden", "volgende", "week",      "morgen",       "vandaag"},
       U""},
      {"de",
       "German",
       {"der", "die", "das", "und", "mit", "von", "für", "bitte", "danke", "vielen", "freundliche",
        "mit freundlichen", "sehr geehrte", "hallo", "guten tag"},
       U"äöüß"},
      {"fr",
       "French",
       {"le", "la", "les", "un", "une", "des", "merci", "bonjour", "madame", "monsieur",
        "cordialement", "salutations", "pour", "avec", "vous", "nous"},
       U"àâçéèêëîïôùûüÿœæ"},
      {"es",
       "Spanish",
       {"el", "la", "los", "las", "un", "una", "por", "para", "con", "gracias", "hola", "buenos",
        "estimado", "estimada", "saludos", "cordiales", "usted", "ustedes"},
       U"áéíóúñü¿¡"},
  }};
  return list;
}

// Subject and body without quoted lines, web and e-mail addresses, in lower case.
std::string preparedText(std::string_view subject, std::string_view body) {
  // The subject becomes the first line, so it is filtered and masked just like the body.
  std::string joined = std::string(subject) + "\n" + normalizeNewlines(body);
  std::string kept;
  for (auto line : splitLines(joined)) {
    auto t = line;
    while (!t.empty() && isBlank(t.front())) t.remove_prefix(1);
    // Blanks before the mark are ignored, so an indented "  > text" counts as quoted too.
    // Otherwise the language of an earlier sender could win.
    if (!t.empty() && t.front() == '>') continue;
    kept.append(line);
    kept += '\n';
  }
  const auto masked = mask(kept);
  std::string plain;
  for (std::size_t i = 0; i < masked.text.size();) {
    const auto cp = text::codePointAt(masked.text, i);
    // mask leaves a private-use code point where it took something out; its distance from 0xE000
    // is the index into spans, so 0xE002 stands for spans[2].
    if (cp.cp >= 0xE000 && cp.cp <= 0xF8FF) {
      const auto& span = masked.spans[cp.cp - 0xE000];
      // Numbers stay; addresses go.
      if (!span.empty() && isDigit(span[0])) plain += span;
      // Added after a restored number as well as for a dropped address, so the words on either
      // side do not run together.
      plain += ' ';
    } else {
      plain.append(masked.text.substr(i, cp.len));
    }
    i += cp.len;
  }
  // Cutting to 12000 UTF-16 units bounds the work of the many phrase counts that follow.
  return text::toLower(text::cutUtf16(plain, 12000));
}

// Half a point per word with a typically Dutch letter group, and only once: "schrijf" holds both
// "sch" and "ij" but adds 0.5.
double dutchSounds(std::string_view lower) {
  double score = 0;
  std::size_t i = 0;
  while (i < lower.size()) {
    while (i < lower.size() && !isWordByte(lower[i])) ++i;
    const std::size_t start = i;
    while (i < lower.size() && isWordByte(lower[i])) ++i;
    const auto word = lower.substr(start, i - start);
    if (word.find("ij") != npos || word.find("gie") != npos || word.find("sch") != npos)
      score += 0.5;
  }
  return score;
}

}  // namespace

std::string guessMailLanguage(std::string_view subject, std::string_view body) {
  const std::string lower = preparedText(subject, body);
  std::size_t visible = 0;
  for (std::size_t i = 0; i < lower.size();) {
    const auto cp = text::codePointAt(lower, i);
    if (!text::isSpace(cp.cp)) ++visible;
    i += cp.len;
  }
  // Too little text for word counts to mean much. Spaces do not count towards the 48, nor do
  // quoted lines and addresses, which are already gone.
  if (visible < 48) return "unknown";

  std::array<double, 5> scores{};
  std::u32string codePoints;
  for (std::size_t i = 0; i < lower.size();) {
    const auto cp = text::codePointAt(lower, i);
    // The letter lists hold only non-ASCII characters, so ASCII can be left out of the search.
    if (cp.cp >= 0x80) codePoints += cp.cp;
    i += cp.len;
  }
  for (std::size_t n = 0; n < languages().size(); ++n) {
    const auto& lang = languages()[n];
    for (auto w : lang.words) scores[n] += static_cast<double>(countPhrase(lower, w));
    // Each occurrence counts, and a letter may serve several languages: "für" gives German 2, one
    // for the word and one for the ü, and Spanish 1 for the ü.
    for (char32_t c : codePoints)
      if (lang.letters.find(c) != std::u32string::npos) scores[n] += 1;
  }
  // Index 1 is "nl" in languages(). Dutch has no letters of its own there, and this makes up for
  // it.
  scores[1] += dutchSounds(lower);

  std::size_t best = 0;
  // On a tie the earlier language stays best, but the margin below then turns the answer into
  // "unknown".
  for (std::size_t n = 1; n < scores.size(); ++n)
    if (scores[n] > scores[best]) best = n;
  double second = -1;
  for (std::size_t n = 0; n < scores.size(); ++n)
    if (n != best && scores[n] > second) second = scores[n];
  // Needs at least 5 points and a lead of 3: 8 against 5 is accepted, while 7 against 5 and 4
  // against 0 give "unknown".
  if (scores[best] >= 5 && scores[best] >= second + 3) return std::string(languages()[best].code);
  return "unknown";
}

// A code outside the list, "unknown" included, gives an empty string.
std::string languageName(std::string_view code) {
  for (const auto& lang : languages())
    if (lang.code == code) return std::string(lang.name);
  return {};
}

}  // namespace tarvel::assistant
