/*
 * Feeds Dutch text to the polishers and compares the result with exact strings, so a stray space
 * or full stop fails a row. The polishers build on the same word and punctuation fixes but differ
 * in what they add: plain text gets an end mark, mail text also gets its paragraphs laid out, and
 * dictation leaves the end open. Greeting and closing helpers and the language guess are tested
 * separately. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarvel/assistant/polish.hpp"

namespace tarvel::assistant {
namespace {

// One table line: the input and the exact text expected. The language test puts a language code in
// the second field.
struct Row {
  std::string in;
  std::string out;
};

TEST(Polish, FixesDutchSentences) {
  // Several rows depend on context: "vind" stays after "ik" but becomes "vindt" after "je", and
  // "me" becomes "mijn" before "auto" but stays in "Bel me morgen." A bare "groet" gets a capital
  // and no full stop, and blank input comes back unchanged. The hex escapes are the UTF-8 bytes of
  // curly quotes.
  const std::vector<Row> rows = {
      {"ik denk dat het goed is .", "Ik denk dat het goed is."},
      {"ik vind dat ff goed", "Ik vind dat even goed."},
      {"je vind dat prima", "Je vindt dat prima."},
      {"kun je dit checken", "Kun je dit checken?"},
      {"top werk", "Top werk!"},
      {"groet", "Groet"},
      {"uhm ik wou vragen of je morgen kan", "Ik wilde vragen of je morgen kan?"},
      {"het is klaar maar ik twijfel", "Het is klaar, maar ik twijfel."},
      {"de fotos van me bericht,dat klopt", "De foto’s van mijn bericht, dat klopt."},
      {"me auto is kapot", "Mijn auto is kapot."},
      {"hij zei \"ja\" en 't is goed",
       "Hij zei \xE2\x80\x9Cja\xE2\x80\x9D en \xE2\x80\x98t is goed."},
      {"ik z morgen bellen", "Ik zal morgen bellen."},
      {"Bel me morgen.", "Bel me morgen."},
      {"eerste zin. tweede zin", "Eerste zin. Tweede zin."},
      {"  \n", "  \n"},
  };
  for (const auto& r : rows) EXPECT_EQ(polishText(r.in).text, r.out) << r.in;
}

TEST(Polish, LeavesAddressesAndNumbersAlone) {
  // Dots, commas and colons inside links, addresses and numbers must not end a sentence or gain a
  // space, and "ff" inside an address must not turn into "even". A line that is just a link gets
  // no capital and no end mark.
  const std::vector<Row> rows = {
      {"mail naar e-mail@x.nl graag", "Mail naar e-mail@x.nl graag."},
      {"zie https://x.nl/a.b voor info", "Zie https://x.nl/a.b voor info."},
      {"zie https://x.nl/a.b.", "Zie https://x.nl/a.b."},
      {"het duurt 3.5 uur", "Het duurt 3.5 uur."},
      {"om 10:30 of 1.000,50 euro", "Om 10:30 of 1.000,50 euro."},
      {"kijk op www.voorbeeld.nl/ok,dus", "Kijk op www.voorbeeld.nl/ok,dus."},
      {"stuur het naar ff@x.nl", "Stuur het naar ff@x.nl."},
      {"https://x.nl/Email?ok=1", "https://x.nl/Email?ok=1"},
  };
  for (const auto& r : rows) EXPECT_EQ(polishText(r.in).text, r.out) << r.in;
}

TEST(Polish, HoldsBackRewritesThatChangeMeaning) {
  // These rewrites are offered as suggestions while the text stays as it was. Their order is not
  // the text order: "me morgen" stands last in the input but comes first in the list.
  const auto r = polishText("21% btw erbij, dr Jansen belt. Bel me morgen.");
  EXPECT_EQ(r.text, "21% btw erbij, dr Jansen belt. Bel me morgen.");
  // The size is asserted first because the lines below index up to 2.
  ASSERT_EQ(r.suggestions.size(), 3u);
  EXPECT_EQ(r.suggestions[0].from, "me morgen");
  EXPECT_EQ(r.suggestions[0].to, "mijn morgen");
  EXPECT_EQ(r.suggestions[1].from, "btw");
  EXPECT_EQ(r.suggestions[1].to, "overigens");
  EXPECT_EQ(r.suggestions[2].from, "dr");
}

TEST(Polish, CountsChangedWords) {
  EXPECT_EQ(polishText("ik vind dat ff goed").changes, 3);  // Ik, even, goed.
  EXPECT_EQ(polishText("Alles goed.").changes, 0);
}

TEST(Polish, MailTextKeepsGreetingClosingAndForwardedPart) {
  // A closing and the name under it get no end mark. A bold heading repeated by the next line is
  // dropped, and a statement after a question starts a new paragraph. From the forwarded marker
  // on, text is kept exactly, so "from: x" gets no capital; a mail that starts with the marker
  // keeps even its leading newline.
  const std::vector<Row> rows = {
      {"Hoi jan,\nDank voor je mail", "Hoi Jan,\n\nDank voor je mail."},
      {"hoi jan,\nkun je dit doen\nGroet,\nPiet", "Hoi Jan,\n\nKun je dit doen?\n\nGroet,\nPiet"},
      {"Hi,\n\n**Update.**\nUpdate over het project loopt goed",
       "Hi,\n\nUpdate over het project loopt goed."},
      {"Hoi,\n\nKlopt dat? Het is vrijdag klaar", "Hoi,\n\nKlopt dat?\n\nHet is vrijdag klaar."},
      {"zie hieronder\n\n---------- Forwarded message ----------\nfrom: x\nok dan",
       "Zie hieronder.\n\n---------- Forwarded message ----------\nfrom: x\nok dan"},
      {"\n---------- Forwarded message ----------\nok",
       "\n---------- Forwarded message ----------\nok"},
  };
  for (const auto& r : rows) EXPECT_EQ(polishMailText(r.in), r.out) << r.in;
}

TEST(Polish, DictationKeepsTheTrailingSpace) {
  // The final space lets the next dictated piece follow on, and no end mark is added because the
  // sentence may continue.
  EXPECT_EQ(polishDictation("ik denk ff na maar "), "Ik denk even na, maar ");
  EXPECT_EQ(polishDictation("kun je dit doen"), "Kun je dit doen");
}

TEST(Polish, GreetingLines) {
  // The second greeting is removed although a blank line separates the two.
  EXPECT_EQ(dedupeGreetingLines("Hoi Jan,\n\nHoi Jan,\nTekst"), "Hoi Jan,\n\nTekst");
  EXPECT_EQ(dedupeGreetingLines("Groet,\nGroet,\nPiet"), "Groet,\nPiet");
  // The core loses the greeting, the closing with its name, and the blank lines around them.
  const auto split = splitGreetingAndClosing("\nHoi Jan,\n\nDe kern.\nMeer.\nGroet,\nPiet");
  EXPECT_EQ(split.core, "De kern.\nMeer.");
  EXPECT_TRUE(split.hadGreeting);
  EXPECT_TRUE(split.hadClosing);
}

TEST(Language, GuessesShortMails) {
  // The last row mixes Dutch and English words, so the answer must be "unknown" and not a guess.
  const std::vector<Row> rows = {
      {"Hello Anna, thank you for the update. Could you please send the attached report to me "
       "this week? Let me know. Kind regards, Tom",
       "en"},
      {"Hoi Anna, bedankt voor de update. Kun je het rapport van vandaag graag voor morgen "
       "sturen? Met vriendelijke groet, Tom",
       "nl"},
      {"Hallo Anna, vielen Dank für die schnelle Antwort. Bitte schicken Sie mir das Dokument. "
       "Mit freundlichen Grüßen, Jürgen",
       "de"},
      {"Bonjour Madame, merci pour votre message. Nous vous envoyons les documents avec plaisir. "
       "Cordialement, Hélène",
       "fr"},
      {"Hola Ana, muchas gracias por tu mensaje. Te envío los documentos para la reunión con "
       "usted. Saludos cordiales, José",
       "es"},
      {"Ok, tot zo dan. See you, bye! 12345678", "unknown"},
  };
  for (const auto& r : rows) EXPECT_EQ(guessMailLanguage("", r.in), r.out) << r.in;
  EXPECT_EQ(languageName("de"), "German");
}

}  // namespace
}  // namespace tarvel::assistant
