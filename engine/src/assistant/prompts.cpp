/*
 * Builds the instructions for the language model and finishes the answer that comes back. Small
 * functions each return a block of text on language, style, tone, length or output;
 * writeFromPromptRequest sorts a prompt with classifyPrompt, joins the blocks that fit and pairs
 * them with a Finish value. That value belongs with the model's answer in finishAnswer, where it
 * decides how the answer is polished. toneGreeting and toneClosing give ready lines instead of
 * instructions. The functions keep no state between calls.
 */
#include "tarvel/assistant/prompts.hpp"

#include "scan.hpp"
#include "tarvel/assistant/polish.hpp"
#include "tarvel/text/utf.hpp"

namespace tarvel::assistant {
namespace {

using namespace detail;

// Changes just the first byte, as ASCII, so a name that opens with a multi-byte letter such as "é"
// stays as it is.
std::string upperFirst(std::string s) {
  if (!s.empty()) s[0] = upperAscii(s[0]);
  return s;
}

// Stops at white space or "@", so an address yields the part before the sign. Empty input, or
// input that opens with "@", gives an empty string, which toneGreeting handles.
std::string firstWordOf(std::string_view nameOrAddress) {
  const auto t = text::trim(nameOrAddress);
  std::size_t end = 0;
  while (end < t.size() && !isSpaceByte(t[end]) && t[end] != '@') ++end;
  return std::string(t.substr(0, end));
}

// The marker must fill the whole first line: a line break has to follow it, and a prompt that
// holds nothing but the marker does not count. The size test also guards the index in the last
// comparison.
bool startsWithLine(std::string_view prompt, std::string_view marker) {
  return prompt.substr(0, marker.size()) == marker && prompt.size() > marker.size() &&
         (prompt[marker.size()] == '\n' || prompt[marker.size()] == '\r');
}

// Takes the marker line off a day brief. A carriage return before the newline goes with it;
// without a newline nothing is left.
std::string afterFirstLine(std::string_view prompt) {
  const std::size_t nl = prompt.find('\n');
  return nl == npos ? std::string() : std::string(prompt.substr(nl + 1));
}

}  // namespace

// Only the exact code "en" selects English. Others, "en-US" and an empty one included, get Dutch.
// The `en` test in writeFromPromptRequest has to stay in step with this.
std::string promptLanguage(std::string_view locale) {
  return locale == "en" ? "English" : "Dutch (Nederlands)";
}

// Ends without a newline; writingStandardBlock adds the blank lines when it places this between
// its own sections.
std::string markdownBlock() {
  return "MARKDOWN & OPSOMMING:\n"
         "- **Niet** in elke mail vet of bullets gebruiken — meestal gewone proza.\n"
         "- Inline **kernwoord:** mag bij duidelijke subgroepen (één regel, geen dubbele kop "
         "erboven).\n"
         "- Nooit een korte vette zin op een eigen regel als decoratie of herhaling van de "
         "volgende alinea.\n"
         "- Bullets alleen bij echte lijsten (actiepunten, 4+ gelijkwaardige items); anders "
         "vloeiende zinnen.";
}

// The base instructions for day briefs and plain writing requests. The locale changes only the
// language named in the first line: the rules themselves stay in Dutch, also when English output
// is asked for.
std::string writingStandardBlock(std::string_view locale) {
  // Adjacent literals are joined without a separator, so each prompt line needs its own newline
  // and each wrapped piece its own trailing space. A missing one would glue two rules or words
  // together.
  return "TARVEL SCHRIJFSTANDAARD — verplicht voor alle output in " + promptLanguage(locale) +
         ".\n\n"
         "IDENTITEIT:\n"
         "- Schrijf vriendelijk, vlot, helder en menselijk, zoals een verfijnde "
         "schrijfverbeteraar.\n"
         "- De lezer voelt een competente collega — geen corporate bot, geen "
         "samenvatting-machine, geen juridisch jargon.\n\n"
         "BETEKENIS (niet onderhandelbaar):\n"
         "- Verdraai niets: behoud intentie, kritiek, enthousiasme, bedragen, namen en "
         "verzoeken.\n"
         "- Verzin geen feiten, datums, bedragen of toezeggingen en verander nooit een getal "
         "(700 euro blijft 700, niet 550 en niet \"ongeveer 700\").\n"
         "- Elk onderwerpblok van het concept komt terug.\n"
         "- Vervang kritiek nooit door vage lof, tenzij het concept dat al doet.\n\n"
         "DELEGATIE / WIE DOET WAT (kritiek voor communicatie):\n"
         "- Een verzoek aan de ontvanger (jij/je/u, can you/could you) blijft een verzoek en "
         "wordt nooit een belofte van de afzender (\"ik zal …\" / \"I'll …\").\n"
         "- Behoud naam en aanspreekvorm van het concept; ga alleen naar ik/wij als het concept "
         "dat al bedoelde.\n"
         "- Fout: \"Sanne, ik zal de offerte vrijdag sturen.\" Goed: \"Sanne, kun jij de offerte "
         "vrijdag sturen?\"\n\n"
         "HERSCHRIJVEN VOOR VLOEI:\n"
         "- Kopieer het ruwe concept niet met alleen spelling verbeterd: formuleer elke zin "
         "opnieuw.\n"
         "- Mag: zinsvolgorde, werkwoorden, verbindingswoorden (aangezien→omdat), lange zinnen "
         "splitsen, een korte brugzin na de begroeting.\n"
         "- Mag niet: samenvatten, alinea's schrappen, standpunten afzwakken, ik→wij, een verzoek "
         "een belofte maken.\n\n"
         "ZINSBOUW & VLOTHEID (lees-hardop-test):\n"
         "- Eén kern per zin, hooguit één bijzin.\n"
         "- Wissel korte (5–10 woorden) en middellange (10–18 woorden) zinnen af.\n"
         "- Sterke concrete werkwoorden, schrap vulwoorden; geen vaag \"dit/dat\" zonder "
         "antecedent.\n"
         "- Nooit twee zinnen na elkaar die beginnen met Daarnaast/Tevens/Bovendien/Vervolgens "
         "(in de vriendelijke toon helemaal niet).\n\n"
         "STRUCTUUR (e-mails):\n"
         "- Standaard vloeiende alinea's met een witregel ertussen, geen kopregels, geen lijsten, "
         "geen decoratief vet.\n"
         "- Na een vraag gevolgd door uitleg een witregel voor de volgende zin.\n"
         "- Korte informele mails (tot ongeveer 120 woorden) gewone proza.\n"
         "- Bij 3 of meer onderwerpen een inline vet kernwoord aan het begin van een zin "
         "(\"**Garantie:** we vermelden 15 jaar op de site.\"), nooit een losse vette regel die "
         "de volgende zin herhaalt.\n"
         "- Lijsten alleen als het concept ze heeft of bij 4 of meer parallelle punten.\n"
         "- Geen # koppen.\n\n" +
         markdownBlock() +
         "\n\n"
         "VERBODEN:\n"
         "- Lange concepten samenvatten tot 3–5 zinnen.\n"
         "- Formele vulling in warme mail: spoedig, aangezien, derhalve, bevindingen, tevens → "
         "alledaagse woorden.\n"
         "- Dubbele beleefdheid (\"alvast bedankt en dank je wel\").";
}

// Tones are matched exactly, in lower case. Other values, "Formeel" or an empty string included,
// end at the warm text at the bottom. toneGreeting and toneClosing test the same names, so a new
// tone needs a place in all three.
std::string toneBlock(std::string_view tone) {
  if (tone == "formeel")
    return "Formeel en hoffelijk — altijd \"u\". Begroeting \"Beste <Naam>,\" of \"Geachte "
           "<Naam>,\". Volledige, correcte zinnen en neutrale woorden. Sluit af met \"Met "
           "vriendelijke groet,\". Toch vlot en helder, niet stijf.";
  if (tone == "zakelijk")
    return "Zakelijk en helder — \"je\". Begroeting \"Hallo <Naam>,\" of \"Hi <Naam>,\". Korte "
           "krachtige zinnen; direct tot de kern. Sluit af met \"Met vriendelijke groet,\".";
  if (tone == "informeel")
    return "Informeel en spontaan — \"je\", \"Hi/Hé <Naam>,\". Spreektaal mag; vrolijk maar "
           "helder. Geen corporate jargon. Sluit af met \"Groet,\" of \"Groetjes,\".";
  return "Warm, persoonlijk en vlot — \"je\". Begroeting \"Hi <Naam>,\" of \"Hoi <Naam>,\". "
         "Schrijf zoals aan een collega die je graag mag, met lichte leesbare zinnen. Open direct "
         "of met \"Even een korte update:\"; vermijd \"Zoals wij eerder zeiden\". Geen "
         "spoedig/aangezien/tevens/bevindingen maar snel/want/ook/dus. Eén uitroepteken mag bij "
         "goed nieuws, een korte menselijke zijsprong ook. Sluit af met \"Hartelijke groet,\" of "
         "\"Met vriendelijke groet,\".";
}

// Teaches by contrast, with "Slecht" samples against "Goed" ones. The misspellings "neit" and
// "plaennen" must stay, as they are the input side of the corrections listed here. In
// writeFromPromptRequest only the plain kind adds this block.
std::string qualityBlock() {
  return "KWALITEITSBALK:\n"
         "- Alle spelfouten stilletjes fixen (neit→niet, word→wordt, plaennen→plannen, komma's, "
         "hoofdletters).\n"
         "- Werkwoordsvorm en aanspreekvorm consequent.\n"
         "- Slecht: \"Zoals wij eerder zeiden geeft de fabrikant geen duidelijkheid … neit iets "
         "plaennen.\"\n"
         "- Goed: \"Even een update: de fabrikant geeft nog geen harde leverdatum. Daardoor "
         "kunnen we je nu geen concrete planning geven — we willen je ook niets beloven dat we "
         "niet zeker weten.\"\n"
         "- Slecht: een te korte versie die onderwerpen laat vallen.\n"
         "- Slecht: een fotokopie van het concept waarin alleen één werkwoord is verbeterd.\n"
         "- Goed: een korte update-mail zonder vette kopjes.\n"
         "- Goed: \"Sanne, kun jij de offerte vrijdag sturen?\" blijft een verzoek aan Sanne.\n"
         "Persoonlijk: gebruik de voornaam in de begroeting als die bekend is; warm maar direct, "
         "geen generieke opening.";
}

// With a signature the model is told to copy it exactly; without one it is asked for a fitting
// closing line only. writeFromPromptRequest passes std::nullopt and so takes the second path.
std::string outputBlock(const std::optional<std::string>& signature) {
  std::string out =
      "OUTPUT (e-mail):\n"
      "- Precies één begroeting bovenaan en één afsluiting plus handtekening onderaan.\n"
      "- Een witregel na de begroeting en voor de afsluiting.\n"
      "- Alleen de mailtekst: geen uitleg, geen Markdown-fences.\n";
  // The optional is tested before it is read. A signature of only white space counts as none, but
  // a real one goes in untrimmed, so its own line breaks survive.
  if (signature && !trimCopy(*signature).empty())
    out += "- Handtekening EXACT zo (alleen onderaan):\n" + *signature;
  else
    out += "- Geen handtekening meegeleverd: alleen passende afsluitregel.";
  return out;
}

// The word ranges climb without overlap: 25–50 for "kort", 60–110 by default, 130–200 for "lang"
// and 220–320 for "uitgebreid". Unknown or empty names get the default at the bottom. These are
// requests to the model; nothing here measures the answer.
std::string lengthGuide(std::string_view length) {
  if (length == "kort")
    return "Doel: 25–50 woorden body (excl. begroeting/afsluiting). Max 3 korte, krachtige "
           "zinnen. Snijd bijzaken — maar blijf menselijk en concreet.";
  if (length == "lang")
    return "Doel: 130–200 woorden body. Korte kern → natuurlijk uitbreiden met context en "
           "nuance; elke zin voegt iets toe. Onder ~125 woorden bij korte input = mislukt.";
  if (length == "uitgebreid")
    return "Doel: 220–320 woorden, 3–4 alinea's. Aanleiding → inhoud → heldere vervolgstap. "
           "Geen herhaling, wel warm en duidelijk.";
  return "Doel: 60–110 woorden body, minstens 4–6 volledige zinnen. Werk korte notities uit tot "
         "een vloeiende mail.";
}

// Uses just the first word of the name, with a capital: "zakelijk" with "sanne (verkoop)" gives
// "Beste Sanne,". Without a usable name the comma follows the greeting word directly, as in
// "Hoi,".
std::string toneGreeting(std::string_view tone, std::string_view nameOrAddress) {
  const std::string name = upperFirst(firstWordOf(nameOrAddress));
  // The bytes C3 A9 are "é" in UTF-8, so the informal word is "Hé". An unknown tone gives "Hoi".
  std::string word = tone == "formeel"     ? "Geachte"
                     : tone == "zakelijk"  ? "Beste"
                     : tone == "informeel" ? "H\xC3\xA9"
                                           : "Hoi";
  return name.empty() ? word + "," : word + " " + name + ",";
}

// "formeel" and "zakelijk" share one closing. An unknown tone gets the warm one, just as toneBlock
// falls back to its warm text.
std::string toneClosing(std::string_view tone) {
  if (tone == "formeel" || tone == "zakelijk") return "Met vriendelijke groet,";
  if (tone == "informeel") return "Groet,";
  return "Hartelijke groet,";
}

// The line markers are tested first, so a day brief that happens to quote both search phrases
// stays a day brief. The comparisons are exact, so whatever writes these prompts has to use the
// same text.
PromptKind classifyPrompt(std::string_view prompt) {
  if (startsWithLine(prompt, "[DAY_BRIEF_AI]")) return PromptKind::DayBrief;
  if (startsWithLine(prompt, "[AUTO_LABEL_JSON]")) return PromptKind::AutoLabel;
  // Both phrases are required, anywhere in the prompt. One alone, say in a quoted mail, leaves the
  // prompt Plain.
  if (prompt.find("De gebruiker vraagt:") != npos &&
      prompt.find("Op basis van zoekresultaten uit hun mailbox") != npos)
    return PromptKind::Ask;
  return PromptKind::Plain;
}

PromptRequest writeFromPromptRequest(std::string_view prompt, std::string_view locale) {
  const bool en = locale == "en";
  // The special kinds return from their own case; Plain leaves the switch and is built below it.
  switch (classifyPrompt(prompt)) {
    case PromptKind::DayBrief:
      // The added rules narrow the writing standard to two sentences and exist in both languages.
      // The prompt goes on without its marker line, which serves only to classify it.
      return {{"day-brief", 160,
               writingStandardBlock(locale) + "\n\n" +
                   (en ? "Day Brief body only. Never repeat the card header greeting. Max 2 "
                         "short, direct sentences: concrete next actions, names from data. Keep "
                         "it warm and clear, without bullets, headings or filler."
                       : "Alleen Day Brief-tekst. Herhaal géén begroeting uit de kaartkop. Max 2 "
                         "korte, directe zinnen: concrete vervolgstappen, namen uit de data. "
                         "Houd het warm en helder, zonder bullets, koppen of vulling."),
               afterFirstLine(prompt), std::nullopt, nullptr},
              Finish::PolishText};
    case PromptKind::AutoLabel:
      // These instructions are the same for each locale, and the prompt keeps its marker line. The
      // answer is JSON, not prose, so it is only trimmed.
      return {{"auto-label", 450,
               "You output ONLY valid JSON as instructed in the user message. No markdown "
               "fences, no extra commentary.",
               std::string(prompt), std::nullopt, nullptr},
              Finish::Trim};
    case PromptKind::Ask:
      // Leaves out the writing standard, as the answer is a few lines about search hits and not a
      // mail. The numbers [1] and [2] point to the hits in the prompt, which is passed on whole.
      return {{"ask-search", 400,
               "Answer in " + promptLanguage(locale) +
                   ". The user has numbered search hits from mail, calendar, and reminders. Give "
                   "at most 3 short lines. Refer to items as [1], [2] when relevant. Never paste "
                   "HTML, CSS, email markup, or long quoted bodies — summarize only. If the hits "
                   "do not answer the question, say so briefly.",
               std::string(prompt), std::nullopt, nullptr},
              Finish::PolishText};
    case PromptKind::Plain:
      break;
  }
  // rfind with position 0 is a starts-with test. These openings ask for a translation, a summary
  // or a list, so the answer is not finished as a new mail. The instructions stay the same; only
  // the Finish value differs.
  const bool plainText = prompt.rfind("Translate the following email", 0) == 0 ||
                         prompt.rfind("Summarize this email", 0) == 0 ||
                         prompt.rfind("List the concrete action items", 0) == 0;
  return {{"write-from-prompt", 800,
           writingStandardBlock(locale) + "\n\nWrite a complete email body in " +
               promptLanguage(locale) + " from the user's prompt.\n" + qualityBlock() + "\n" +
               outputBlock(std::nullopt) + "\nNo subject line, no meta commentary.",
           std::string(prompt), std::nullopt, nullptr},
          plainText ? Finish::PolishText : Finish::PolishMailText};
}

// Expects the Finish value that came with the request. Trim, and any value without a case of its
// own, ends at trimCopy at the bottom.
std::string finishAnswer(Finish finish, std::string_view answer) {
  switch (finish) {
    case Finish::PolishText:
      // Only the text member of the result is passed on; callers of this function see nothing else
      // of it.
      return polishText(answer).text;
    case Finish::PolishMailText:
      return polishMailText(answer);
    case Finish::Trim:
      break;
  }
  return trimCopy(answer);
}

}  // namespace tarvel::assistant
