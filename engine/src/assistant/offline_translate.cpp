// Word-for-word translation from Dutch by a phrase table: a rough reading aid, not a translator.
#include <algorithm>
#include <map>

#include "scan.hpp"
#include "tarvel/assistant/offline.hpp"
#include "tarvel/assistant/polish.hpp"
#include "tarvel/text/utf.hpp"

namespace tarvel::assistant {
namespace {

using namespace detail;
using Table = std::vector<std::pair<std::string_view, std::string_view>>;

// Dutch to English, built once on first use and then shared. The views point at string literals,
// so they stay valid for the whole run. Row order doesn't rank phrases, because offlineTranslate
// sorts a copy by length. It matters only for a repeated key: "vragen" occurs twice, and the first
// row, "ask", wins both in the sorted copy and in the word map.
const Table& english() {
  static const Table t = {
      {"met vriendelijke groet", "kind regards"},
      {"hartelijke groet", "warm regards"},
      {"vriendelijke groet", "kind regards"},
      {"groetjes", "cheers"},
      {"groet", "regards"},
      {"beste", "dear"},
      {"geachte", "dear"},
      {"hoi", "hi"},
      {"hallo", "hello"},
      {"dank je wel", "thank you"},
      {"dank u wel", "thank you"},
      {"bedankt", "thanks"},
      {"alvast bedankt", "thanks in advance"},
      {"graag gedaan", "you're welcome"},
      {"tot snel", "talk soon"},
      {"tot morgen", "see you tomorrow"},
      {"laat het me weten", "let me know"},
      {"laat me weten", "let me know"},
      {"in de bijlage", "attached"},
      {"zo snel mogelijk", "as soon as possible"},
      {"volgende week", "next week"},
      {"deze week", "this week"},
      {"vorige week", "last week"},
      {"maandag", "Monday"},
      {"dinsdag", "Tuesday"},
      {"woensdag", "Wednesday"},
      {"donderdag", "Thursday"},
      {"vrijdag", "Friday"},
      {"zaterdag", "Saturday"},
      {"zondag", "Sunday"},
      {"januari", "January"},
      {"februari", "February"},
      {"maart", "March"},
      {"april", "April"},
      {"mei", "May"},
      {"juni", "June"},
      {"juli", "July"},
      {"augustus", "August"},
      {"september", "September"},
      {"oktober", "October"},
      {"november", "November"},
      {"december", "December"},
      {"vandaag", "today"},
      {"morgen", "tomorrow"},
      {"gisteren", "yesterday"},
      {"overmorgen", "the day after tomorrow"},
      {"week", "week"},
      {"maand", "month"},
      {"jaar", "year"},
      {"dag", "day"},
      {"uur", "hour"},
      {"ik", "I"},
      {"jij", "you"},
      {"je", "you"},
      {"u", "you"},
      {"hij", "he"},
      {"zij", "she"},
      {"wij", "we"},
      {"we", "we"},
      {"jullie", "you"},
      {"ze", "they"},
      {"mij", "me"},
      {"me", "me"},
      {"mijn", "my"},
      {"jouw", "your"},
      {"uw", "your"},
      {"ons", "us"},
      {"onze", "our"},
      {"hun", "their"},
      {"het", "the"},
      {"de", "the"},
      {"een", "a"},
      {"en", "and"},
      {"of", "or"},
      {"maar", "but"},
      {"want", "because"},
      {"omdat", "because"},
      {"dus", "so"},
      {"als", "if"},
      {"dat", "that"},
      {"dit", "this"},
      {"die", "that"},
      {"niet", "not"},
      {"geen", "no"},
      {"wel", "indeed"},
      {"ook", "also"},
      {"nog", "still"},
      {"al", "already"},
      {"erg", "very"},
      {"heel", "very"},
      {"graag", "gladly"},
      {"misschien", "maybe"},
      {"natuurlijk", "of course"},
      {"snel", "quickly"},
      {"later", "later"},
      {"nu", "now"},
      {"hier", "here"},
      {"daar", "there"},
      {"er", "there"},
      {"in", "in"},
      {"op", "on"},
      {"aan", "to"},
      {"voor", "for"},
      {"met", "with"},
      {"zonder", "without"},
      {"van", "of"},
      {"naar", "to"},
      {"bij", "at"},
      {"over", "about"},
      {"na", "after"},
      {"tot", "until"},
      {"om", "at"},
      {"uit", "from"},
      {"door", "by"},
      {"wat", "what"},
      {"wie", "who"},
      {"waar", "where"},
      {"wanneer", "when"},
      {"waarom", "why"},
      {"hoe", "how"},
      {"welke", "which"},
      {"ja", "yes"},
      {"nee", "no"},
      {"is", "is"},
      {"ben", "am"},
      {"bent", "are"},
      {"zijn", "are"},
      {"was", "was"},
      {"waren", "were"},
      {"heb", "have"},
      {"hebt", "have"},
      {"heeft", "has"},
      {"hebben", "have"},
      {"had", "had"},
      {"kan", "can"},
      {"kun", "can"},
      {"kunt", "can"},
      {"kunnen", "can"},
      {"wil", "want"},
      {"wilt", "want"},
      {"willen", "want"},
      {"zou", "would"},
      {"zouden", "would"},
      {"moet", "must"},
      {"moeten", "must"},
      {"mag", "may"},
      {"zal", "will"},
      {"zullen", "will"},
      {"ga", "go"},
      {"gaat", "goes"},
      {"gaan", "go"},
      {"kom", "come"},
      {"komt", "comes"},
      {"komen", "come"},
      {"stuur", "send"},
      {"sturen", "send"},
      {"stuurt", "sends"},
      {"gestuurd", "sent"},
      {"bel", "call"},
      {"bellen", "call"},
      {"weet", "know"},
      {"weten", "know"},
      {"denk", "think"},
      {"denken", "think"},
      {"vind", "find"},
      {"vinden", "find"},
      {"zie", "see"},
      {"zien", "see"},
      {"maak", "make"},
      {"maken", "make"},
      {"plannen", "plan"},
      {"plan", "plan"},
      {"vragen", "ask"},
      {"vraag", "question"},
      {"antwoord", "answer"},
      {"helpen", "help"},
      {"hulp", "help"},
      {"werken", "work"},
      {"werk", "work"},
      {"lezen", "read"},
      {"schrijven", "write"},
      {"bevestigen", "confirm"},
      {"ontvangen", "received"},
      {"offerte", "quote"},
      {"factuur", "invoice"},
      {"bestelling", "order"},
      {"prijs", "price"},
      {"bedrag", "amount"},
      {"contract", "contract"},
      {"overeenkomst", "agreement"},
      {"afspraak", "appointment"},
      {"vergadering", "meeting"},
      {"gesprek", "conversation"},
      {"agenda", "calendar"},
      {"bijlage", "attachment"},
      {"bericht", "message"},
      {"mail", "email"},
      {"e-mail", "email"},
      {"project", "project"},
      {"klant", "customer"},
      {"team", "team"},
      {"collega", "colleague"},
      {"bedrijf", "company"},
      {"voorstel", "proposal"},
      {"planning", "schedule"},
      {"levering", "delivery"},
      {"update", "update"},
      {"informatie", "information"},
      {"vragen", "questions"},
      {"goed", "good"},
      {"prima", "fine"},
      {"mooi", "nice"},
      {"nieuw", "new"},
      {"nieuwe", "new"},
      {"oud", "old"},
      {"klaar", "ready"},
      {"belangrijk", "important"},
      {"dringend", "urgent"},
  };
  return t;
}

// A much smaller set than the English one. Rows that map a word to itself still do work: "hallo"
// contains "ll", so without its row looksDutch would accept it and the word would be reported as
// not recognised.
const Table& german() {
  static const Table t = {
      {"met vriendelijke groet", "mit freundlichen Grüßen"},
      {"groet", "Gruß"},
      {"beste", "liebe"},
      {"hoi", "hallo"},
      {"hallo", "hallo"},
      {"bedankt", "danke"},
      {"dank je wel", "vielen Dank"},
      {"maandag", "Montag"},
      {"dinsdag", "Dienstag"},
      {"woensdag", "Mittwoch"},
      {"donderdag", "Donnerstag"},
      {"vrijdag", "Freitag"},
      {"zaterdag", "Samstag"},
      {"zondag", "Sonntag"},
      {"vandaag", "heute"},
      {"morgen", "morgen"},
      {"volgende week", "nächste Woche"},
      {"afspraak", "Termin"},
      {"vergadering", "Besprechung"},
      {"offerte", "Angebot"},
      {"factuur", "Rechnung"},
      {"bijlage", "Anhang"},
      {"ja", "ja"},
      {"nee", "nein"},
      {"en", "und"},
      {"graag", "gern"},
      {"ik", "ich"},
      {"jij", "du"},
      {"je", "du"},
      {"wij", "wir"},
      {"niet", "nicht"},
  };
  return t;
}

// "ik" becomes "je", which is also a Dutch word. That causes no second translation, because
// offlineTranslate reads only the source text and writes its result to a separate string.
const Table& french() {
  static const Table t = {
      {"met vriendelijke groet", "cordialement"},
      {"groet", "salutations"},
      {"beste", "cher"},
      {"hoi", "salut"},
      {"hallo", "bonjour"},
      {"bedankt", "merci"},
      {"dank je wel", "merci beaucoup"},
      {"maandag", "lundi"},
      {"dinsdag", "mardi"},
      {"woensdag", "mercredi"},
      {"donderdag", "jeudi"},
      {"vrijdag", "vendredi"},
      {"zaterdag", "samedi"},
      {"zondag", "dimanche"},
      {"vandaag", "aujourd'hui"},
      {"morgen", "demain"},
      {"volgende week", "la semaine prochaine"},
      {"afspraak", "rendez-vous"},
      {"vergadering", "réunion"},
      {"offerte", "devis"},
      {"factuur", "facture"},
      {"bijlage", "pièce jointe"},
      {"ja", "oui"},
      {"nee", "non"},
      {"en", "et"},
      {"graag", "volontiers"},
      {"ik", "je"},
      {"wij", "nous"},
      {"niet", "pas"},
  };
  return t;
}

// Each key has one fixed form, without agreement in gender or number: "beste" gives "estimado"
// whoever is addressed. Several keys may share a result, as "nee" and "niet" both give "no".
const Table& spanish() {
  static const Table t = {
      {"met vriendelijke groet", "saludos cordiales"},
      {"groet", "saludos"},
      {"beste", "estimado"},
      {"hoi", "hola"},
      {"hallo", "hola"},
      {"bedankt", "gracias"},
      {"dank je wel", "muchas gracias"},
      {"maandag", "lunes"},
      {"dinsdag", "martes"},
      {"woensdag", "miércoles"},
      {"donderdag", "jueves"},
      {"vrijdag", "viernes"},
      {"zaterdag", "sábado"},
      {"zondag", "domingo"},
      {"vandaag", "hoy"},
      {"morgen", "mañana"},
      {"volgende week", "la próxima semana"},
      {"afspraak", "cita"},
      {"vergadering", "reunión"},
      {"offerte", "presupuesto"},
      {"factuur", "factura"},
      {"bijlage", "adjunto"},
      {"ja", "sí"},
      {"nee", "no"},
      {"en", "y"},
      {"graag", "con gusto"},
      {"ik", "yo"},
      {"wij", "nosotros"},
      {"niet", "no"},
  };
  return t;
}

// Words outside the table stay Dutch in the result. Before the final polish, "Ik zie de factuur"
// becomes "Io zie de fattura"; neither "zie" nor "de" is reported, since looksDutch refuses both.
const Table& italian() {
  static const Table t = {
      {"met vriendelijke groet", "cordiali saluti"},
      {"groet", "saluti"},
      {"beste", "caro"},
      {"hoi", "ciao"},
      {"hallo", "salve"},
      {"bedankt", "grazie"},
      {"dank je wel", "grazie mille"},
      {"maandag", "lunedì"},
      {"dinsdag", "martedì"},
      {"woensdag", "mercoledì"},
      {"donderdag", "giovedì"},
      {"vrijdag", "venerdì"},
      {"zaterdag", "sabato"},
      {"zondag", "domenica"},
      {"vandaag", "oggi"},
      {"morgen", "domani"},
      {"volgende week", "la prossima settimana"},
      {"afspraak", "appuntamento"},
      {"vergadering", "riunione"},
      {"offerte", "preventivo"},
      {"factuur", "fattura"},
      {"bijlage", "allegato"},
      {"ja", "sì"},
      {"nee", "no"},
      {"en", "e"},
      {"graag", "volentieri"},
      {"ik", "io"},
      {"wij", "noi"},
      {"niet", "non"},
  };
  return t;
}

// Accepts a language by its English name, Dutch name or two-letter code, and for most also by its
// own name, in any case but without extra spaces. The pointer refers to a static table, so the
// caller must not free it. Null means unsupported. isEnglish is set on every path, so the caller
// can rely on it after a null too.
const Table* tableFor(std::string_view language, bool& isEnglish) {
  const std::string l = text::toLower(language);
  isEnglish = false;
  if (l == "english" || l == "engels" || l == "en") {
    isEnglish = true;
    return &english();
  }
  if (l == "german" || l == "duits" || l == "deutsch" || l == "de") return &german();
  // The literal is split after \xA7 because a hex escape takes every hex digit that follows, and
  // the "a" of "ais" would become part of it. The Spanish name needs no split, as "o" is not a hex
  // digit.
  if (l == "french" || l == "frans" ||
      l == "fran\xC3\xA7"
           "ais" ||
      l == "fr")
    return &french();
  if (l == "spanish" || l == "spaans" || l == "espa\xC3\xB1ol" || l == "es") return &spanish();
  if (l == "italian" || l == "italiaans" || l == "italiano" || l == "it") return &italian();
  return nullptr;
}

// A guess from spelling, used only for words that no table row matched. A true result makes
// offlineTranslate try the stems and, if these fail, report the word. A false result leaves the
// word as it is without a report, which suits names and words that are already foreign.
bool looksDutch(std::string_view lower) {
  // Words of one or two characters say too little about their language.
  if (text::utf16Length(lower) < 3) return false;
  static constexpr std::string_view kEnglish[] = {
      "the",  "and",   "you",  "your",    "for",  "with", "this", "that",
      "will", "from",  "have", "been",    "see",  "good", "need", "all",
      "call", "still", "week", "meeting", "feel", "free", "soon"};
  // This must come before the cluster test: "need" and "week" contain "ee", "call" contains "ll"
  // and "soon" contains "oo", so they would pass for Dutch.
  for (auto w : kEnglish)
    if (lower == w) return false;
  static constexpr std::string_view kClusters[] = {"ij", "aa", "ee",  "oo", "uu", "ui",
                                                   "eu", "oe", "sch", "tj", "ch", "kk",
                                                   "tt", "ll", "nn",  "mm", "gg", "pp"};
  for (auto c : kClusters)
    if (lower.find(c) != npos) return true;
  static constexpr std::string_view kSuffixes[] = {"ijk", "heid", "ingen", "tje",  "tjes", "isch",
                                                   "aar", "eren", "enen",  "elen", "nde"};
  // The word must be longer than the ending, which also keeps the subtraction from wrapping below
  // zero. "leveren" has none of the clusters above but passes here through "eren".
  for (auto s : kSuffixes)
    if (lower.size() > s.size() && lower.compare(lower.size() - s.size(), s.size(), s) == 0)
      return true;
  return false;
}

// Lists possible base forms of a lowercase word, to be looked up in order. "groeten" gives
// "groet", and "gewerkt" gives "gewerk" and then "werk". The candidates need not be real words: a
// wrong one such as "gewerk" does no harm as long as it isn't a table key. Spelling changes are
// not undone, so "prijzen" gives "prijz" and not "prijs".
std::vector<std::string> stems(const std::string& w) {
  std::vector<std::string> out;
  auto without = [&](std::string_view suffix) {
    // At least two bytes must remain, so that a short word isn't reduced to a single letter.
    if (w.size() > suffix.size() + 1 &&
        w.compare(w.size() - suffix.size(), suffix.size(), suffix) == 0)
      out.push_back(w.substr(0, w.size() - suffix.size()));
  };
  for (auto s : {"en", "de", "te", "t", "d"}) without(s);
  // Past participles: first "ge" goes, then the ending. More than four bytes are required, so the
  // core has at least three and the subtraction below can't wrap even for "en".
  if (w.rfind("ge", 0) == 0 && w.size() > 4) {
    const std::string core = w.substr(2);
    for (auto s : {"t", "d", "en"})
      if (core.size() > 2 && core.compare(core.size() - std::string_view(s).size(),
                                          std::string_view(s).size(), s) == 0)
        out.push_back(core.substr(0, core.size() - std::string_view(s).size()));
  }
  // Plurals such as "collega's", which gives "collega".
  without("'s");
  return out;
}

// Carries over a capital on the first letter only, so both "Bedankt" and "BEDANKT" give "Thanks".
// It never lowers a letter: "maandag" still gives "Monday". Only A to Z count as capitals in the
// original.
std::string keepCapital(std::string_view original, std::string_view replacement) {
  std::string out(replacement);
  if (!original.empty() && original[0] >= 'A' && original[0] <= 'Z' && !out.empty())
    out[0] = upperAscii(out[0]);
  return out;
}

}  // namespace

// Goes through the text once from left to right. At each word start it tries the phrases, then the
// stems of the word, and otherwise keeps the word. "Bedankt voor de factuur" becomes "Thanks for
// the invoice". Word order and grammar stay Dutch.
Translation offlineTranslate(std::string_view input, std::string_view language) {
  bool isEnglish = false;
  const Table* table = tableFor(language, isEnglish);
  // The false flag tells the caller that nothing was translated. The text then holds a notice, a
  // blank line and the input unchanged.
  if (!table)
    return {false, "[Mock-mode: " + std::string(language) +
                       " niet ondersteund in mock — activeer OpenAI voor echte vertaling]\n\n" +
                       std::string(input)};
  // A copy, because the shared table is const. Longest first makes "dank je wel" win over "je" and
  // "volgende week" over "week"; in table order a short row could take the first word of a longer
  // phrase. The stable sort keeps the first of two equal keys in front.
  Table phrases = *table;
  std::stable_sort(phrases.begin(), phrases.end(),
                   [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
  // For the stem lookup, which asks for one word at a time, so keys with a space are left out.
  // emplace ignores a key that is already there, so the first row wins here as well. The views
  // refer to the static table.
  std::map<std::string_view, std::string_view> words;
  for (const auto& [from, to] : *table)
    if (from.find(' ') == npos) words.emplace(from, to);

  // All positions in the loop below refer to this polished text and not to input.
  const std::string polished = polishText(input).text;
  std::string out;
  std::vector<std::string> unknown;
  // The header has no increment, so every path must move i forward itself. The word path relies on
  // atWordStart being true only at a byte that its scan accepts; otherwise end would equal i and
  // the loop would not finish.
  for (std::size_t i = 0; i < polished.size();) {
    // Spaces, punctuation and line breaks are copied byte by byte, so the layout and multi-byte
    // characters come through intact.
    if (!atWordStart(polished, i)) {
      out += polished[i++];
      continue;
    }
    bool done = false;
    for (const auto& [from, to] : phrases) {
      const std::size_t end = matchPhrase(polished, i, from);
      if (end == npos) continue;
      // Only the first byte of the match decides about the capital, so a phrase at the start of a
      // sentence gets one capital and not one per word.
      out += keepCapital(polished.substr(i, 1), to);
      i = end;
      done = true;
      break;
    }
    if (done) continue;
    // The apostrophe belongs to the word here, so that "collega's" reaches stems in one piece.
    std::size_t end = i;
    while (end < polished.size() && (isWordByte(polished[end]) || polished[end] == '\'')) ++end;
    const std::string word = polished.substr(i, end - i);
    const std::string lower = text::toLower(word);
    std::string replacement = word;
    // A single "i" is too short for looksDutch, so this replacement is not overwritten below.
    if (isEnglish && word == "i") replacement = "I";
    if (looksDutch(lower)) {
      bool found = false;
      for (const auto& stem : stems(lower)) {
        // The first stem that is a key wins. The result is the translation of the base form: in
        // English "groeten" gives "regards", like "groet".
        if (auto it = words.find(stem); it != words.end()) {
          replacement = keepCapital(word, it->second);
          found = true;
          break;
        }
      }
      // Stored in lowercase and only once, so "Bijzonder" and "bijzonder" make one entry. The list
      // keeps the order of first appearance. The word itself stays in the text.
      if (!found && std::find(unknown.begin(), unknown.end(), lower) == unknown.end())
        unknown.push_back(lower);
    }
    out += replacement;
    i = end;
  }
  // Polished before the notice is added, so in this function the notice stays as written.
  // writeFromPromptOffline polishes the whole result once more, notice included.
  std::string result = polishText(out).text;
  if (!unknown.empty()) {
    std::string list;
    // Names the first six at most; a longer list is cut without a sign that more words were
    // unknown.
    for (std::size_t k = 0; k < unknown.size() && k < 6; ++k) {
      if (k) list += ", ";
      list += unknown[k];
    }
    result += "\n\n— Mock-vertaling: deze woorden niet herkend (" + list +
              "). Activeer OpenAI voor een vloeiende vertaling.";
  }
  // True means that the language has a table, not that every word was translated.
  return {true, result};
}

}  // namespace tarvel::assistant
