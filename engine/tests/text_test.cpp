/*
 * Checks the helpers that work on UTF-8 text: cutting and measuring in UTF-16 units, collapsing
 * white space, lower-casing, stripping a reply prefix and escaping HTML. Most tests run a table of
 * inputs and expected outputs, and the input is printed when a row fails. Non-ASCII text is
 * largely spelled out in bytes, so the exact encoding is visible.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarvel/text/html.hpp"
#include "tarvel/text/utf.hpp"

namespace tarvel::text {
namespace {

TEST(Text, CutsInUtf16UnitsWithoutSplittingAPair) {
  struct Row {
    std::string in;
    std::size_t units;
    std::string out;
  };
  const std::string emoji = "\xF0\x9F\x98\x80";  // U+1F600, two UTF-16 units
  // The limit is an upper bound. "ab" plus the emoji is 4 units, so a limit of 4 keeps it whole,
  // while 3 falls inside the pair and gives "ab".
  const std::vector<Row> rows = {
      {"abcdef", 3, "abc"},
      {"abc", 10, "abc"},
      {"\xC3\xA9t\xC3\xA9", 2, "\xC3\xA9t"},  // é counts one unit, though two bytes
      {"ab" + emoji + "cd", 4, "ab" + emoji},
      {"ab" + emoji + "cd", 3, "ab"},  // the pair would be split: left out
      {"", 5, ""},
  };
  for (const auto& r : rows) EXPECT_EQ(cutUtf16(r.in, r.units), r.out) << r.in << " " << r.units;
  // 2 for "ab", 2 for the emoji and 1 for é.
  EXPECT_EQ(utf16Length("ab" + emoji + "\xC3\xA9"), 5u);
}

TEST(Text, CollapsesJavaScriptWhitespace) {
  struct Row {
    std::string in;
    std::string out;
  };
  // The literal before "b" is split on purpose: a hex escape takes every hex digit that follows,
  // so "\xA0b" would be read as one escape. White space at the ends disappears altogether instead
  // of becoming one space.
  const std::vector<Row> rows = {
      {"  Hallo \n\n  wereld\t! ", "Hallo wereld !"},
      {"a\xC2\xA0\xC2\xA0"
       "b",
       "a b"},                                            // no-break spaces
      {"\xE2\x80\xA8x\xE3\x80\x80y\xEF\xBB\xBF", "x y"},  // line separator, ideographic space, BOM
      {"\xE2\x80\x8B", "\xE2\x80\x8B"},                   // zero-width space is not \s
      {" \r\n\t ", ""},
  };
  for (const auto& r : rows) EXPECT_EQ(collapseWhitespace(r.in), r.out) << r.in;
}

TEST(Text, LowerCasesAccentedLetters) {
  struct Row {
    std::string in;
    std::string out;
  };
  // Covers Greek and Cyrillic besides Latin. The splits before "D" and "d" keep those letters out
  // of the hex escapes.
  const std::vector<Row> rows = {
      {"Example.NL", "example.nl"},
      {"\xC3\x89\xC3\x8B\xC3\x8F", "\xC3\xA9\xC3\xAB\xC3\xAF"},  // ÉËÏ
      {"\xC3\x97", "\xC3\x97"},                                  // × has no lower case
      {"\xC5\x81\xC3\x93"
       "D\xC5\xB9",
       "\xC5\x82\xC3\xB3"
       "d\xC5\xBA"},                             // ŁÓDŹ
      {"\xC5\xB8", "\xC3\xBF"},                  // Ÿ
      {"\xCE\xA3\xD0\x96", "\xCF\x83\xD0\xB6"},  // Σ Ж
  };
  for (const auto& r : rows) EXPECT_EQ(toLower(r.in), r.out) << r.in;
}

TEST(Text, StripsOneLeadingReplyPrefix) {
  struct Row {
    const char* in;
    const char* out;
  };
  // The prefix counts only at the very start, in either case and with its colon: a leading space
  // or "Reactie" leaves the text alone. Spaces after the colon go too, and a second "Re:" stays.
  const std::vector<Row> rows = {
      {"RE:  Offerte", "Offerte"},
      {"re:Offerte", "Offerte"},
      {"Re: Re: Offerte", "Re: Offerte"},
      {" Re: Offerte", " Re: Offerte"},
      {"Reactie", "Reactie"},
      {"Re:", ""},
      {"Fwd: Offerte", "Fwd: Offerte"},
  };
  for (const auto& r : rows) EXPECT_EQ(stripReplyPrefix(r.in), r.out) << r.in;
}

}  // namespace
}  // namespace tarvel::text

TEST(EscapeHtml, EntitiesForMarkupAndQuotedAttributes) {
  // The apostrophe is not escaped, so the result fits in text and in double-quoted attributes.
  EXPECT_EQ(tarvel::text::escapeHtml(R"(<a href="x">Tom & Jerry's</a>)"),
            "&lt;a href=&quot;x&quot;&gt;Tom &amp; Jerry's&lt;/a&gt;");
  EXPECT_EQ(tarvel::text::escapeHtml("gewoon – tekst 😀"), "gewoon – tekst 😀");
}
