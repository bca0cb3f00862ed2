// Fillers and word rules: typos, chat abbreviations and verb forms, as whole words.
#include <array>

#include "polish_rules.hpp"
#include "scan.hpp"

namespace tarvel::assistant::detail {
namespace {

// One find-and-replace pair for replaceWords. The pattern may not be empty, as its first byte is
// read without a check, and the replacement goes in exactly as written.
struct WordRule {
  std::string_view pattern;  // lower case; a space matches a run of blanks
  std::string_view replacement;
  bool exactCase = false;
};

// Replaces every whole-word match of `rule`. `onMatch` may veto a match (returns false).
template <class OnMatch>
std::string replaceWords(std::string_view s, const WordRule& rule, OnMatch onMatch) {
  // `copied` marks how far the input has been dealt with. Text between matches is appended in one
  // piece, so nothing is built until a match is accepted.
  std::string out;
  const char first = rule.pattern[0];
  std::size_t copied = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Cheap filter before the phrase match: the first letter, compared in lower case, and no word
    // byte on the left, so "ff" is not found inside "koffie".
    if (lowerAscii(s[i]) != first || (i > 0 && isWordByte(s[i - 1]))) continue;
    const std::size_t end = matchPhrase(s, i, rule.pattern, rule.exactCase);
    // A vetoed match leaves `copied` alone, so its text is carried over later with the rest.
    if (end == npos || !onMatch(s.substr(i, end - i))) continue;
    if (out.empty()) out.reserve(s.size() + 16);
    out.append(s.substr(copied, i - copied));
    out.append(rule.replacement);
    copied = end;
    // The loop's ++i then lands on `end`, so matches cannot overlap and a replacement is not
    // scanned again by the same rule.
    i = end - 1;
  }
  // An accepted match moves `copied` past a non-empty pattern, so zero here means that nothing was
  // replaced.
  if (copied == 0) return std::string(s);
  out.append(s.substr(copied));
  return out;
}

std::string replaceWords(std::string_view s, const WordRule& rule) {
  return replaceWords(s, rule, [](std::string_view) { return true; });
}

constexpr std::array<std::string_view, 6> kFillers = {"uhm", "uh", "ehm", "eh", "hmm", "euh"};
// Tried by removeFillers only where no entry of kFillers matches.
constexpr std::array<std::string_view, 4> kFillerPhrases = {"zeg maar", "nou ja", "weet je wel",
                                                            "ofzo"};

// Rules in the order they apply. Those that read as a different word in ordinary Dutch
// ("btw" is VAT, "dr" a doctor, "jr" junior, "wk" a championship, "hst" a chapter, "oop" a
// programming term) are held back as suggestions.
constexpr WordRule kRules[] = {
    {"oke", "oké"},
    {"okei", "oké"},
    {"okej", "oké"},
    {"ok", "oké", true},
    {"zodat dat", "zodat"},
    {"dat dat", "dat"},
    {"om om", "om"},
    {"van van", "van"},
    {"ik wou", "ik wilde"},
    {"me mail", "mijn mail"},
    {"me bericht", "mijn bericht"},
    {"me vraag", "mijn vraag"},
    {"naar me", "naar mij"},
    {"voor me", "voor mij"},
    {"bij me", "bij mij"},
    {"met me", "met mij"},
    {"aan me", "aan mij"},
    {"op me", "op mij"},
    {"ik word", "ik wordt"},
    {"je word", "je wordt"},
    {"jij word", "jij wordt"},
    {"u word", "u wordt"},
    {"ik wordt", "ik word"},
    {"je vind dat", "je vindt dat"},
    {"jij vind dat", "jij vindt dat"},
    {"u vind dat", "u vindt dat"},
    {"ik vindt het", "ik vind het"},
    {"ik hebt", "ik heb"},
    {"je heb", "je hebt"},
    {"jij heb", "jij hebt"},
    {"u heb", "u hebt"},
    {"genoemd word", "genoemd wordt"},
    {"beantwoord door", "beantwoord door"},
    {"gebeurt is", "gebeurd is"},
    {"autos", "auto's"},
    {"fotos", "foto's"},
    {"memos", "memo's"},
    {"cafes", "cafés"},
    {"cvs", "cv's"},
    {"grootendeels", "grotendeels"},
    {"sowiezo", "sowieso"},
    {"hetzelfden", "hetzelfde"},
    {"berzoek", "bezoek"},
    {"berzoeken", "bezoeken"},
    {"berzoekt", "bezoekt"},
    {"gezelig", "gezellig"},
    {"perse", "per se"},
    {"in t", "in het"},
    {"naar t", "naar het"},
    {"email", "e-mail", true},
    {"emailtje", "mailtje"},
    {"ff", "even"},
    {"idd", "inderdaad"},
    {"iig", "in ieder geval"},
    {"nvm", "laat maar"},
    {"tnx", "thanks"},
    {"thx", "thanks"},
    {"plz", "graag"},
    {"pls", "graag"},
    {"grx", "groet"},
    {"grtj", "groetjes"},
    {"grtjs", "groetjes"},
    {"zl", "zal"},
    {"kmt", "komt"},
    {"gst", "gast"},
    {"grg", "graag"},
    {"idnt", "eigenlijk niet"},
    {"inclu", "inclusief"},
    {"inclus", "inclusief"},
    {"excl", "exclusief"},
    {"mng", "manager"},
    {"msdn", "misschien"},
    {"mschien", "misschien"},
    {"mischien", "misschien"},
    {"misshien", "misschien"},
    {"sws", "sowieso"},
    {"mnd", "maand"},
};

constexpr WordRule kHeldBack[] = {
    {"oop", "oké"}, {"btw", "overigens"}, {"hst", "hoogst"},
    {"jr", "jaar"}, {"wk", "week"},       {"dr", "er"},
};

// Subjects that may stand before a chat verb form in pronounAuxiliaries. The pronoun is copied
// from the text, so its capital survives.
constexpr std::array<std::string_view, 9> kPronouns = {"ik",  "je",  "jij", "u", "we",
                                                       "wij", "hij", "zij", "ze"};

std::size_t wordEnd(std::string_view s, std::size_t i) {
  while (i < s.size() && isWordByte(s[i])) ++i;
  return i;
}
// An unchanged result means there was no blank. The callers compare the two positions to demand a
// gap between words.
std::size_t skipBlanks(std::string_view s, std::size_t i) {
  while (i < s.size() && isBlank(s[i])) ++i;
  return i;
}
bool wordIsAny(std::string_view s, std::size_t i, std::initializer_list<std::string_view> words) {
  for (auto w : words)
    if (matchPhrase(s, i, w) != npos) return true;
  return false;
}

// "me" + a word followed by a verb of being/coming/must → "mijn" ("me auto is kapot"). Before a
// comma or a point it is only suggested: "Bel me morgen." is right as it stands.
std::string possessiveMe(std::string_view s, std::vector<Suggestion>& suggestions) {
  std::string out;
  std::size_t copied = 0;
  // `i + 3` must be a valid index: the shortest text that can match is "me x", four bytes long.
  for (std::size_t i = 0; i + 3 < s.size(); ++i) {
    if (!atWordStart(s, i) || matchPhrase(s, i, "me") == npos) continue;
    const std::size_t w = skipBlanks(s, i + 2);
    if (w == i + 2 || w >= s.size() || !isWordByte(s[w])) continue;
    const std::size_t we = wordEnd(s, w);
    // With "Bel me morgen." the range from i to we is "me morgen", which is suggested as "mijn
    // morgen".
    if (we < s.size() && (s[we] == ',' || s[we] == '.')) {
      std::string from(s.substr(i, we - i));
      bool known = false;
      // One suggestion for each exact spelling, also when the caller's list already holds it.
      for (const auto& k : suggestions) known = known || k.from == from;
      if (!known) suggestions.push_back({from, "mijn" + from.substr(2)});
      continue;
    }
    // In "me auto is kapot" the noun ends at 7 and the verb starts at 8. If v equals we, no blank
    // separates them.
    const std::size_t v = skipBlanks(s, we);
    const bool ok =
        v > we && wordIsAny(s, v, {"is", "was", "wordt", "werd", "komt", "kwam", "moet", "moest"});
    if (!ok) continue;
    // Only the two bytes of "me" are swapped; the noun and its blanks follow with the next piece,
    // from i + 2.
    out.append(s.substr(copied, i - copied));
    out.append(s[i] == 'M' ? "Mijn" : "mijn");
    copied = i + 2;
  }
  if (copied == 0) return std::string(s);
  out.append(s.substr(copied));
  return out;
}

// "gebeurd" before a word of time or place → "gebeurt".
std::string gebeurt(std::string_view s) {
  return replaceWords(s, {"gebeurd", "gebeurt"}, [&](std::string_view m) {
    // `m` is a view into `s` itself, so the pointer difference is the offset just after the match.
    // If replaceWords handed over a copy, this would be meaningless.
    const std::size_t end = static_cast<std::size_t>(m.data() + m.size() - s.data());
    const std::size_t v = skipBlanks(s, end);
    return v > end &&
           wordIsAny(s, v,
                     {"vandaag", "gisteren", "net", "zojuist", "al", "nu", "er", "dit", "dat"});
  });
}

// "onderwerp;" plus blanks → "onderwerp: ".
std::string subjectColon(std::string_view s) {
  std::string out;
  std::size_t copied = 0;
  for (std::size_t i = s.find(';'); i != npos; i = s.find(';', i + 1)) {
    // "onderwerp" has nine letters, so it starts at i - 9 and the byte before it is at i - 10.
    // That byte may not belong to a word.
    if (i < 9 || lowerAsciiCopy(s.substr(i - 9, 9)) != "onderwerp" ||
        (i > 9 && isWordByte(s[i - 10])))
      continue;
    out.append(s.substr(copied, i - copied));
    out.append(": ");
    // Skipping the blanks leaves just the one in ": ", so "Onderwerp;   offerte" becomes
    // "Onderwerp: offerte".
    copied = skipBlanks(s, i + 1);
  }
  if (copied == 0) return std::string(s);
  out.append(s.substr(copied));
  return out;
}

// pronoun + a chat form of an auxiliary before a word: "ik z doe" → "ik zal doe".
std::string pronounAuxiliaries(std::string_view s) {
  struct Aux {
    std::string_view form;
    std::string_view full;
  };
  // The full forms carry their own trailing blank, because the blanks after the short form are
  // skipped. "zal" maps to itself, which only evens out the spacing.
  static constexpr Aux kAux[] = {{"zal", "zal "}, {"zl", "zal "}, {"z", "zal "},   {"kn", "kan "},
                                 {"md", "moet "}, {"hb", "heb "}, {"wrk", "werk "}};
  std::string out;
  std::size_t copied = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (!atWordStart(s, i)) continue;
    std::size_t pe = npos;
    for (auto p : kPronouns)
      if ((pe = matchPhrase(s, i, p)) != npos) break;
    if (pe == npos) continue;
    const std::size_t a = skipBlanks(s, pe);
    if (a == pe) continue;
    for (const auto& aux : kAux) {
      const std::size_t ae = matchPhrase(s, a, aux.form);
      if (ae == npos) continue;
      const std::size_t next = skipBlanks(s, ae);
      // A word has to follow after at least one blank, so "ik z." stays as it is. Bytes from 0x80
      // up count as letters, so a word that opens with "é" qualifies.
      if (next == ae || next >= s.size() || !(isAsciiLetter(s[next]) || s[next] & 0x80)) break;
      out.append(s.substr(copied, pe - copied));
      out += ' ';
      out.append(aux.full);
      // For "ik z doe" pe is 2 and next is 5: "ik", a blank and "zal " are written, and copying
      // resumes at "doe".
      copied = next;
      i = next - 1;
      break;
    }
  }
  if (copied == 0) return std::string(s);
  out.append(s.substr(copied));
  return out;
}

// "auto ' s" and "auto' s" → "auto's".
std::string possessiveS(std::string_view s) {
  std::string out;
  std::size_t copied = 0;
  for (std::size_t i = s.find('\''); i != npos; i = s.find('\'', i + 1)) {
    // Backs up over one space before the apostrophe. With two spaces no word byte stands before
    // `start`, and the text is left alone.
    std::size_t start = i;
    if (start > 0 && s[start - 1] == ' ') --start;
    if (start == 0 || !isWordByte(s[start - 1]) || start < copied) continue;
    // A space must follow the apostrophe, so "auto's" is not touched. In "auto ' s" start is 4 and
    // i is 5, and copying resumes at 8, after the "s".
    if (i + 2 >= s.size() + 0 || s[i + 1] != ' ' || s[i + 2] != 's') continue;
    // The "s" must stand alone: "auto' staat" is left as it is.
    if (i + 3 < s.size() && isWordByte(s[i + 3])) continue;
    out.append(s.substr(copied, start - copied));
    out.append("'s");
    copied = i + 3;
  }
  if (copied == 0) return std::string(s);
  out.append(s.substr(copied));
  return out;
}

}  // namespace

std::string removeFillers(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    std::size_t end = npos;
    if (atWordStart(s, i)) {
      for (auto f : kFillers)
        if ((end = matchPhrase(s, i, f)) != npos) break;
      if (end == npos)
        for (auto f : kFillerPhrases)
          if ((end = matchPhrase(s, i, f)) != npos) break;
    }
    if (end == npos) {
      out += s[i++];
      continue;
    }
    while (end < s.size() && (isBlank(s[end]) || s[end] == ',')) ++end;
    // Blanks and commas after the filler went with it, while those before it stay: "Ja, uhm, dat
    // klopt" gives "Ja, dat klopt".
    i = end;
  }
  return out;
}

std::string applyWordRules(std::string_view s, std::vector<Suggestion>& suggestions) {
  std::string t(s);
  // Each rule works on the result of the one before, so order counts: "ik word" first becomes "ik
  // wordt", and a later rule turns that into "ik word" again.
  for (const auto& rule : kRules) {
    t = replaceWords(t, rule);
    // The custom rules sit where their patterns stand among the others.
    if (rule.pattern == "me vraag") t = possessiveMe(t, suggestions);
    // The patterns serve as anchors: without such an entry in kRules the step would not run.
    // "beantwoord door" has itself as replacement and marks the place for gebeurt.
    if (rule.pattern == "beantwoord door") t = gebeurt(t);
    if (rule.pattern == "emailtje") t = subjectColon(t);
  }
  for (const auto& rule : kHeldBack) {
    // Runs for its callback alone: each match is vetoed and the returned copy is dropped, so `t`
    // stays the same.
    replaceWords(t, rule, [&](std::string_view m) {
      for (const auto& known : suggestions)
        if (known.from == m) return false;
      // Stored as copies, because `m` points into `t`, which is reassigned below.
      suggestions.push_back({std::string(m), std::string(rule.replacement)});
      return false;
    });
  }
  t = pronounAuxiliaries(t);
  return possessiveS(t);
}

}  // namespace tarvel::assistant::detail
