/*
 * Exercises the keyboard shortcut engine from the outside: requests go in as JSON under a method
 * name, and the JSON replies are compared. The call helper does that exchange, and press builds on
 * it to replay a series of keystrokes, feeding the buffer from one reply into the next request.
 * The engine's matching state therefore travels in the messages, and the order of presses matters.
 * The remaining tests cover recording and rebinding, notation, conflicts between actions and the
 * migration of stored overrides.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tarvel/bridge/registry.hpp"

namespace tarvel::shortcuts {
namespace {

using nlohmann::json;

// Sets answer checking before every request, so no test depends on another having run first. A
// reply that is not valid JSON makes parse throw, which fails the test.
json call(const char* name, const json& args) {
  bridge::Registry::checkAnswers(true);
  return json::parse(bridge::engineRegistry().call(name, args.dump()));
}

// A few of the main window's actions, in registration order.
json actions() {
  // The overlaps are deliberate: "e" archives in the inbox but also ends the global sequence "g
  // e", and "#" is bound next to "Shift+3" so that both keyboard layouts reach it.
  return json::parse(R"([
    {"id":"palette.open","scope":"global","keys":["Meta+k","Ctrl+k"]},
    {"id":"cheatsheet.toggle","scope":"global","keys":["Shift+/","?"]},
    {"id":"nav.inbox","scope":"global","keys":["g i"]},
    {"id":"nav.done","scope":"global","keys":["g e"]},
    {"id":"mail.archive","scope":"inbox","keys":["e"]},
    {"id":"mail.trash","scope":"inbox","keys":["#","Shift+3"]},
    {"id":"mail.recorded","scope":"inbox","keys":["Shift+A"]},
    {"id":"compose.close","scope":"compose","keys":["Escape"]}])");
}

// One keystroke. The time is in milliseconds and defaults to 0, so presses that leave it out
// happen at the same instant.
struct Press {
  std::string key;
  bool shift = false;
  bool ctrl = false;
  bool typing = false;
  std::int64_t at = 0;
};

// Presses the keys one after another, carrying the buffer; the action of the last press.
json press(const std::vector<Press>& presses, json scopes = {"global", "inbox"},
           json list = actions()) {
  // Starts empty on each run, so a half-typed sequence cannot leak from one table row into the
  // next.
  json buffer = json::array();
  json out;
  for (const auto& p : presses) {
    out = call("shortcuts.match", {{"actions", list},
                                   {"scopes", scopes},
                                   {"buffer", buffer},
                                   {"event",
                                    {{"key", p.key},
                                     {"shift", p.shift},
                                     {"ctrl", p.ctrl},
                                     {"typing", p.typing},
                                     {"at", p.at}}}});
    // Hands back the whole error. Reading "action" from it would give null, and a row that expects
    // no action would then pass on a failed request.
    if (out.contains("error")) return out;
    buffer = out["buffer"];
  }
  return out["action"];
}

TEST(ShortcutMatch, Resolution) {
  struct Row {
    const char* name;
    std::vector<Press> presses;
    json scopes;
    json action;
  };
  const json inbox = {"global", "inbox"};
  // Scopes run from the bottom up, with the last one on top. Escape closes the composer here but
  // does nothing with the inbox list, where "compose" is absent.
  const json composing = {"global", "inbox", "compose"};
  // Both sides of the 1200 ms limit are tried: "i" at 1100 completes "g i", while at 1300 the "g"
  // has lapsed and "i" alone is bound to nothing. While typing, plain "e" is held back, but Escape
  // and Ctrl+K still get through.
  const std::vector<Row> rows = {
      {"g then i within 1200 ms",
       {{"g", false, false, false, 0}, {"i", false, false, false, 1100}},
       inbox,
       "nav.inbox"},
      {"g, a pause, then i",
       {{"g", false, false, false, 0}, {"i", false, false, false, 1300}},
       inbox,
       nullptr},
      {"g then e is a sequence, not archive",
       {{"g"}, {"e", false, false, false, 10}},
       inbox,
       "nav.done"},
      {"# on a US layout (Shift+3)", {{"#", true}}, inbox, "mail.trash"},
      {"# on a UK layout (its own key)", {{"#", false}}, inbox, "mail.trash"},
      {"? with Shift", {{"?", true}}, inbox, "cheatsheet.toggle"},
      {"e typed in a text field does not archive", {{"e", false, false, true}}, inbox, nullptr},
      {"Escape in the composer's text field",
       {{"Escape", false, false, true}},
       composing,
       "compose.close"},
      {"Escape typed with the inbox on top", {{"Escape", false, false, true}}, inbox, nullptr},
      {"Ctrl+K in a text field opens the palette",
       {{"k", false, true, true}},
       composing,
       "palette.open"},
      {"a recorded Shift+A fires with Shift", {{"A", true}}, inbox, "mail.recorded"},
      {"and not without", {{"a", false}}, inbox, nullptr},
      {"a modifier alone keeps the sequence",
       {{"g"}, {"Shift", true, false, false, 5}, {"i", false, false, false, 10}},
       inbox,
       "nav.inbox"},
  };
  for (const auto& row : rows) EXPECT_EQ(press(row.presses, row.scopes), row.action) << row.name;
}

TEST(ShortcutRebind, RecordedShiftIsKeptAndConflictsAreRefused) {
  // Shift is recorded from its flag and not from the capital: "A" with Shift gives "Shift+A",
  // without it just "a".
  EXPECT_EQ(call("shortcuts.record", {{"key", "A"}, {"shift", true}})["binding"], "Shift+A");
  EXPECT_EQ(call("shortcuts.record", {{"key", "A"}})["binding"], "a");  // Caps Lock
  EXPECT_EQ(call("shortcuts.record", {{"key", " "}, {"ctrl", true}})["binding"], "Ctrl+Space");
  // A modifier by itself is not a binding yet, so the answer is null and recording can go on.
  EXPECT_EQ(call("shortcuts.record", {{"key", "Shift"}, {"shift", true}})["binding"], nullptr);
  EXPECT_TRUE(call("shortcuts.record", {{"key", "Escape"}})["cancel"]);

  // The raw string needs its own delimiter "j", because a label ending in a bracket followed by a
  // quote would otherwise close the literal early.
  const json entries = json::parse(R"j([
    {"id":"mail.archive","label":"Mark Done (archiveer)","defaultKeys":["e"]},
    {"id":"mail.trash","label":"Verwijder (Trash)","defaultKeys":["#","Shift+3"],"overrideKeys":["d"]},
    {"id":"agenda.today","label":"Spring naar vandaag","defaultKeys":["t"],"customizable":false}])j");
  // Asks on behalf of mail.archive each time, which is why its own "e" is accepted further down.
  auto check = [&](const char* binding) {
    return call("shortcuts.checkRebind",
                {{"entries", entries}, {"id", "mail.archive"}, {"binding", binding}});
  };
  // Trash has been moved to "d", yet its default keys stay reserved and "Shift+3" is refused.
  EXPECT_EQ(check("Shift+3")["message"],
            "Shift+3 is al in gebruik door Verwijder (Trash). Wijzig die eerst of kies een andere "
            "toets.");
  EXPECT_EQ(check("#")["conflict"]["id"], "mail.trash");
  EXPECT_FALSE(check("d")["ok"]);  // an override counts as well as the default
  EXPECT_TRUE(check("t")["ok"]);   // fixed entries are not compared
  EXPECT_TRUE(check("e")["ok"]);   // its own binding
  EXPECT_EQ(check("Hyper+x")["error"]["code"], "invalid_binding");
}

TEST(ShortcutNotation, ParseAndShow) {
  // Cmd is read as meta, and the letter comes back in lower case with Shift as a separate flag.
  EXPECT_EQ(call("shortcuts.parse", {{"binding", "Cmd+Shift+A"}}),
            json::parse(R"([{"key":"a","ctrl":false,"alt":false,"shift":true,"meta":true}])"));
  // "+" is a shifted "=", also as the key after a modifier.
  EXPECT_EQ(call("shortcuts.parse", {{"binding", "Ctrl++"}}),
            json::parse(R"([{"key":"=","ctrl":true,"alt":false,"shift":true,"meta":false}])"));
  // A shifted character is traced back to its US key, so "Shift+#" and "Shift+3" end up as the
  // same binding.
  EXPECT_EQ(call("shortcuts.parse", {{"binding", "Shift+#"}})[0]["key"], "3");
  EXPECT_EQ(call("shortcuts.parse", {{"binding", "  "}})["error"]["message"], "Lege sneltoets");
  // The message shows the unknown modifier in lower case but quotes the binding as it was typed.
  EXPECT_EQ(call("shortcuts.parse", {{"binding", "Hyper+x"}})["error"]["message"],
            "Onbekende modifier \"hyper\" in sneltoets \"Hyper+x\"");

  const json shown = call("shortcuts.format", {{"bindings", {"Meta+Enter", "Ctrl+Enter"}}});
  EXPECT_EQ(shown["text"], "⌘+↩ of Ctrl+↩");
  // "dan" joins the steps of a sequence and "of" the alternatives. Single letters and the first
  // letter of "pageDown" are shown as capitals.
  EXPECT_EQ(call("shortcuts.format",
                 {{"bindings", {"g i", "Shift+ArrowUp", "Delete", "pageDown"}}})["text"],
            "G dan I of ⇧+↑ of Del of PageDown");
}

TEST(ShortcutConflicts, SameScopeOnly) {
  // "e" in both inbox and global is no conflict, since the scopes differ. mail.other clashes twice
  // within inbox: its "#" equals "Shift+3", and its bare "E" equals "e".
  const json list = json::parse(R"([
    {"id":"mail.archive","scope":"inbox","keys":["e"]},
    {"id":"nav.done","scope":"global","keys":["e"]},
    {"id":"mail.trash","scope":"inbox","keys":["Shift+3"]},
    {"id":"mail.other","scope":"inbox","keys":["#","E"]}])");
  EXPECT_EQ(
      call("shortcuts.conflicts", {{"actions", list}}),
      json({"[shortcuts] Conflict: mail.other en mail.archive delen sneltoets in scope inbox",
            "[shortcuts] Conflict: mail.other en mail.trash delen sneltoets in scope inbox"}));
}

TEST(ShortcutStore, MigratesVersionOne) {
  // Covers each fate of an old entry: global.palette is renamed to palette.open, global.escape
  // disappears, "broken" goes because its value is not a list, and mail.archive passes unchanged.
  // Of goto.inbox and nav.inbox only the latter's "g n" is left.
  const json state = json::parse(R"({"overrides":{
    "global.palette":["Meta+p"], "goto.inbox":["g g"], "nav.inbox":["g n"],
    "global.escape":["q"], "mail.archive":["a"], "broken":"x"}})");
  EXPECT_EQ(call("shortcuts.migrate", {{"state", state}, {"version", 1}}),
            json::parse(R"({"overrides":{"palette.open":["Meta+p"],"nav.inbox":["g n"],
                            "mail.archive":["a"]}})"));
  // A state that is not an object gives empty overrides instead of an error.
  EXPECT_EQ(call("shortcuts.migrate", {{"state", "rubbish"}, {"version", 1}}),
            json::parse(R"({"overrides":{}})"));
}

}  // namespace
}  // namespace tarvel::shortcuts
