/*
 * Checks how interface texts are looked up and how placeholders in them are filled. The first test
 * goes through the registry with the shipped dictionaries; the other two call translateIn and
 * fillPlaceholders directly with small data of their own.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "tarvel/bridge/registry.hpp"
#include "tarvel/i18n/translate.hpp"

namespace tarvel::i18n {
namespace {

using nlohmann::json;

// Arguments and reply pass through JSON text, so a translated text arrives as a JSON string and a
// refusal as an object with an "error" key.
json translate(const json& args) {
  return json::parse(bridge::engineRegistry().call("i18n.translate", args.dump()));
}

TEST(Translate, LooksUpWithFallbackAndFillsPlaceholders) {
  struct Case {
    json args;
    std::string expected;
  };
  // An unknown language such as fr gives Dutch, as does leaving the language out. A number is
  // inserted as text, and without values the placeholder stays visible.
  const Case cases[] = {
      {{{"key", "welcome.titleNamed"}, {"language", "nl"}, {"values", {{"name", "Ann"}}}},
       "Welkom, Ann!"},
      {{{"key", "welcome.titleNamed"}, {"language", "en"}, {"values", {{"name", "Ann"}}}},
       "Welcome, Ann!"},
      {{{"key", "welcome.titleNamed"}, {"language", "fr"}, {"values", {{"name", 7}}}},
       "Welkom, 7!"},
      {{{"key", "welcome.titleNamed"}, {"language", "en"}}, "Welcome, {name}!"},
      {{{"key", "no.such.key"}, {"language", "en"}, {"values", {{"name", "x"}}}}, "no.such.key"},
      // Inserted once: a value holding a placeholder is not filled again.
      {{{"key", "welcome.titleNamed"},
        {"language", "nl"},
        {"values", {{"name", "{name} {count}"}, {"count", 2}}}},
       "Welkom, {name} {count}!"},
      {{{"key", "common.save"}}, "Opslaan"},
  };
  for (const auto& c : cases) EXPECT_EQ(translate(c.args), c.expected) << c.args.dump();
  // Values must be an object with names; a bare string is refused instead of ignored.
  EXPECT_EQ(translate({{"key", "x"}, {"values", "count"}})["error"]["code"], "bad_arguments");
}

TEST(Translate, FallsBackToDutchThenToTheKey) {
  // The shipped dictionaries hold the same keys, so the fallback is shown on small ones.
  const json dutch = {{"only.nl", "Alleen {name}"}, {"both", "Beide"}};
  const json english = {{"both", "Both"}, {"broken", 3}};
  const json none = json::object();
  // The chosen dictionary is a pointer and may be null, while the Dutch one has to exist.
  EXPECT_EQ(translateIn(&english, dutch, "only.nl", {{"name", "NL"}}), "Alleen NL");
  EXPECT_EQ(translateIn(&english, dutch, "both", none), "Both");
  EXPECT_EQ(translateIn(nullptr, dutch, "both", none), "Beide");
  // The English entry is a number, so it counts as missing. Dutch lacks the key too, which leaves
  // the key itself.
  EXPECT_EQ(translateIn(&english, dutch, "broken", none), "broken");
  EXPECT_EQ(translateIn(&english, dutch, "missing", none), "missing");
}

TEST(Translate, PlaceholdersInOnePass) {
  // The value of count looks like a placeholder itself. It must come out as {days}, since
  // filled-in text is not scanned again.
  const json values = {{"name", "Ann"}, {"days", 3}, {"count", "{days}"}};
  // Doubled braces are no escape: the inner pair is filled and the outer pair stays. Unknown names
  // and an unclosed brace are left as written.
  const std::pair<const char*, const char*> cases[] = {
      {"{name} en {name}", "Ann en Ann"},
      {"{{name}}", "{Ann}"},
      {"{onbekend} {name}", "{onbekend} Ann"},
      {"{count} na {days}", "{days} na 3"},
      {"open {name", "open {name"},
      {"", ""},
  };
  for (auto [text, expected] : cases) EXPECT_EQ(fillPlaceholders(text, values), expected) << text;
}

}  // namespace
}  // namespace tarvel::i18n
