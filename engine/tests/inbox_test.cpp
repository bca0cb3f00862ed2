/*
 * Checks the texts and choices the engine gives for mail actions: throttle messages and retry
 * waits, undo texts and plans, the thread to open next, notices and the buttons of the action bar.
 * Requests go by name through call, which sends JSON text to the registry and parses the JSON text
 * it gets back. The tests walk tables of rows and print the input of a row that fails. Texts are
 * compared in full, so a change of wording in the engine needs the same change here.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tarvel/bridge/registry.hpp"

namespace tarvel::inbox {
namespace {

using nlohmann::json;

// parse throws on a reply that is not JSON, so a broken reply ends the test there instead of
// showing up as a wrong value.
json call(const char* name, const json& args) {
  return json::parse(bridge::engineRegistry().call(name, args.dump()));
}

// A count of seconds between two colons sets the wait outright: 7 gives 7000 ms after each
// attempt, held between 1000 and 60000. Without it the wait starts at 3000 and doubles per failed
// attempt, so 3000 * 2^4 = 48000, and the next, 96000, is cut to 60000. An error that is no
// throttle still gets these waits, but its notice is null.
TEST(Inbox, ThrottleTextsAndTheirWaits) {
  struct Row {
    const char* error;
    json notice;
    std::vector<std::int64_t> waits;  // after failed attempts 0, 1, …
  };
  const json soon = "Outlook is even druk — probeer het zo meteen opnieuw.";
  // The twenty-digit count does not fit in 64 bits: the wait must end at the cap instead of
  // wrapping, while the text repeats the digits as they came.
  const std::vector<Row> rows = {
      {"OUTLOOK_THROTTLED:7:Graph 429",
       "Outlook is even druk — probeer het over 7s opnieuw.",
       {7000, 7000}},
      {"OUTLOOK_THROTTLED:0:x",
       "Outlook is even druk — probeer het over 0s opnieuw.",
       {1000}},  // at least a second
      {"OUTLOOK_THROTTLED:600:x",
       "Outlook is even druk — probeer het over 600s opnieuw.",
       {60000}},  // capped
      {"OUTLOOK_THROTTLED:99999999999999999999:x",
       "Outlook is even druk — probeer het over 99999999999999999999s opnieuw.",
       {60000}},
      {"OUTLOOK_THROTTLED:12", nullptr, {3000}},  // no colon after the seconds
      {"Error: ApplicationThrottled", soon, {3000, 6000, 12000, 24000, 48000, 60000, 60000}},
      {"Application is over its Request limit", soon, {3000}},
      {"Graph(429) Too many", soon, {3000}},
      {"status (429)", nullptr, {3000}},  // no word character right before "("
      {"HTTP 429: request Throttled", soon, {3000}},
      {"Niet gevonden", nullptr, {3000, 6000}},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(call("inbox.throttleMessage", {{"text", r.error}}), r.notice) << r.error;
    for (std::size_t n = 0; n < r.waits.size(); ++n) {
      EXPECT_EQ(call("inbox.retryDelay", {{"error", r.error}, {"failed", n}}), r.waits[n])
          << r.error << " after attempt " << n;
    }
  }
  // The error is trimmed first. A blank one gives way to the fallback, and a throttle code is
  // still recognised behind a leading space and turned into its message.
  EXPECT_EQ(call("inbox.errorText", {{"error", "  Kapot  "}, {"fallback", "Archiveren mislukt"}}),
            "Kapot");
  EXPECT_EQ(call("inbox.errorText", {{"error", " "}, {"fallback", "Archiveren mislukt"}}),
            "Archiveren mislukt");
  EXPECT_EQ(call("inbox.errorText",
                 {{"error", " OUTLOOK_THROTTLED:3:x"}, {"fallback", "Archiveren mislukt"}}),
            "Outlook is even druk — probeer het over 3s opnieuw.");
}

// undoId joins a prefix, the thread id and now, so archive on t1 at 1700 gives archive-t1-1700;
// spamNewsletter has spam-nl as its prefix. Its success text is empty, yet it keeps a duration.
TEST(Inbox, ActionTexts) {
  struct Row {
    const char* action;
    json subject;
    const char* undoId;
    const char* description;
    const char* notice;
    int ms;
    const char* background;
  };
  const std::vector<Row> rows = {
      {"archive", "Offerte", "archive-t1-1700", "\"Offerte\" gearchiveerd",
       "Gearchiveerd — Z om ongedaan te maken", 4000, "archiveren"},
      {"trash", nullptr, "trash-t1-1700", "\"Mail\" verwijderd",
       "Verwijderd — Z om ongedaan te maken", 4000, "verwijderen"},
      {"spam", "", "spam-t1-1700", "\"\" als spam gemarkeerd",
       "Spam — thread staat bij je provider in Junk/Spam (helpt filter trainen)", 4200,
       "als spam markeren"},
      {"spamNewsletter", "Nieuws", "spam-nl-t1-1700", "\"Nieuws\" als reclame gemeld", "", 5800,
       "verwerken"},
  };
  for (const auto& r : rows) {
    json args = {{"action", r.action}, {"threadId", "t1"}, {"now", 1700}};
    // A null subject leaves the key out, which yields the word Mail. An empty string is sent as it
    // is and stays empty between the quotes, so missing and empty are two cases.
    if (!r.subject.is_null()) args["subject"] = r.subject;
    const json out = call("inbox.actionTexts", args);
    EXPECT_EQ(out["undoId"], r.undoId);
    EXPECT_EQ(out["undoDescription"], r.description);
    EXPECT_EQ(out["success"], json({{"text", r.notice}, {"durationMs", r.ms}}));
    EXPECT_EQ(out["backgroundLabel"], r.background);
  }

  const std::string longDetail(150, 'x');
  // A detail is cut to 140 characters and put in brackets after a failed attempt, but follows as a
  // sentence of its own when nothing was attempted. json::object() is written out because empty
  // braces would make null.
  const std::vector<std::pair<json, std::string>> reports = {
      {{{"unsubscribeOk", true}, {"unsubscribeAttempted", true}},
       "Naar spam gezet. Afmelding bij de afzender gelukt."},
      {{{"unsubscribeAttempted", true}, {"unsubscribeDetail", longDetail}},
       "Naar spam gezet. Afmelding niet gelukt (" + std::string(140, 'x') + ")."},
      {{{"unsubscribeDetail", "Geen afmeldlink."}}, "Naar spam gezet. Geen afmeldlink."},
      {json::object(), "Naar spam gezet."},
  };
  for (const auto& [report, text] : reports) {
    EXPECT_EQ(call("inbox.newsletterNotice", {{"report", report}}), text) << report.dump();
  }
}

// The next thread is the one below; the last falls back to the one above, so c gives b. An id
// outside the list, or a list with nothing else in it, gives null. An undo plan is an ordered
// list: restore comes first, and archive, trash and spam add a second step named after the place
// the thread came from.
TEST(Inbox, NextThreadAndUndoPlan) {
  const json ids = {"a", "b", "c"};
  const std::vector<std::pair<const char*, json>> next = {
      {"a", "b"}, {"b", "c"}, {"c", "b"}, {"x", nullptr}};
  for (const auto& [current, expected] : next) {
    EXPECT_EQ(call("inbox.nextThread", {{"ids", ids}, {"current", current}}), expected) << current;
  }
  EXPECT_EQ(call("inbox.nextThread", {{"ids", {"a"}}, {"current", "a"}}), nullptr);

  const std::vector<std::pair<const char*, json>> plans = {
      {"inbox", {"restore"}},
      {"inbox_nested", {"restore"}},
      {"archive", {"restore", "archive"}},
      {"trash", {"restore", "trash"}},
      {"spam", {"restore", "spam"}},
      {"sent", {"restore"}},
  };
  for (const auto& [from, plan] : plans) {
    EXPECT_EQ(call("inbox.undoPlan", {{"from", from}}), plan) << from;
  }
}

// kind picks the text and the other keys fill it in. An empty error gives way to the fallback, a
// count of 1 takes the singular, and a labelDrop of 0 leaves the path out of the text. A bulk
// notice lasts 2800 ms when nothing failed and 4500 when something did.
TEST(Inbox, Notices) {
  struct Row {
    json args;
    const char* text;
    int ms;
  };
  const std::vector<Row> rows = {
      {{{"kind", "nothingToUndo"}}, "Niets om ongedaan te maken", 2000},
      {{{"kind", "undone"}, {"description", "\"Offerte\" gearchiveerd"}},
       "Ondaan: \"Offerte\" gearchiveerd",
       2500},
      {{{"kind", "undoFailed"}, {"error", "Niet gevonden"}},
       "Ongedaan maken mislukt (Niet gevonden). Druk nog eens op Z om het opnieuw te proberen.",
       5200},
      {{{"kind", "failure"}, {"error", ""}, {"fallback", "Archiveren mislukt"}},
       "Archiveren mislukt",
       5200},
      {{{"kind", "throttled"}, {"label", "archiveren"}},
       "Wordt op de achtergrond archiveren — Outlook is even druk.",
       4800},
      {{{"kind", "labelMenu"}, {"count", 1}}, "Label toegevoegd aan 1 conversatie", 2400},
      {{{"kind", "labelMenu"}, {"count", 3}}, "Label toegevoegd aan 3 conversaties", 2400},
      {{{"kind", "labelDrop"}, {"count", 2}, {"path", "werk/klant"}},
       "Label \"werk/klant\" toegevoegd (2 conversaties)",
       2400},
      {{{"kind", "labelDrop"}, {"count", 0}, {"path", "werk"}}, "Geen conversaties gelabeld", 2400},
      {{{"kind", "bulk"}, {"operation", "archive"}, {"ok", 3}, {"failed", 0}},
       "3 mails gearchiveerd",
       2800},
      {{{"kind", "bulk"}, {"operation", "trash"}, {"ok", 2}, {"failed", 1}},
       "2 verwijderd, 1 mislukt — lijst ververst",
       4500},
      {{{"kind", "bulk"},
        {"operation", "spamNewsletter"},
        {"ok", 2},
        {"failed", 1},
        {"unsubscribed", 1},
        {"unsubscribeFailed", 1}},
       "2 naar spam/reclame. 1 mislukt. 1 afmelding OK. 1× afmelden mislukt.",
       4500},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(call("inbox.notice", r.args), json({{"text", r.text}, {"durationMs", r.ms}}))
        << r.args.dump();
  }
}

TEST(Inbox, ActionBarButtons) {
  // Joins the ids with spaces, so one string checks both which buttons there are and their order.
  auto ids = [](const json& buttons) {
    std::string out;
    for (const auto& b : buttons) out += (out.empty() ? "" : " ") + b["id"].get<std::string>();
    return out;
  };
  struct Row {
    json context;
    const char* buttons;
  };
  // Both localDraft rows expect the same buttons in different views: editDraft comes in front, and
  // label, spam and spamNewsletter go. Reminder buttons depend on source and state: manual and
  // pending gives returnNow and removeReminder, manual and returned just removeReminder, auto and
  // returned unfollow, and auto with cancelled-user none.
  const std::vector<Row> rows = {
      {{{"view", "inbox"}},
       "archive pin reminder schedule label compose reply forward spam spamNewsletter trash"},
      {{{"view", "drafts"}, {"localDraft", true}},
       "editDraft archive pin reminder schedule compose reply forward trash"},
      {{{"view", "inbox"}, {"localDraft", true}},
       "editDraft archive pin reminder schedule compose reply forward trash"},
      {{{"view", "archive"}, {"taskProvider", "Linear"}},
       "archive pin reminder schedule compose reply forward task spam spamNewsletter trash"},
      {{{"view", "sent"}}, "archive pin reminder schedule compose reply forward trash"},
      {{{"view", "reminders"}, {"reminder", {{"source", "manual"}, {"state", "pending"}}}},
       "archive pin reminder schedule compose reply forward returnNow removeReminder spam "
       "spamNewsletter trash"},
      {{{"view", "reminders"}, {"reminder", {{"source", "manual"}, {"state", "returned"}}}},
       "archive pin reminder schedule compose reply forward removeReminder spam spamNewsletter "
       "trash"},
      {{{"view", "reminders-waiting"}, {"reminder", {{"source", "auto"}, {"state", "returned"}}}},
       "archive pin reminder schedule compose reply forward unfollow spam spamNewsletter trash"},
      {{{"view", "reminders-waiting"},
        {"reminder", {{"source", "auto"}, {"state", "cancelled-user"}}}},
       "archive pin reminder schedule compose reply forward spam spamNewsletter trash"},
  };
  for (const auto& r : rows)
    EXPECT_EQ(ids(call("inbox.actionBar", r.context)), r.buttons) << r.context;

  const json inbox = call("inbox.actionBar", {{"view", "inbox"}, {"pinned", true}});
  EXPECT_EQ(inbox[0]["title"], "Mark Done (E)");
  EXPECT_EQ(inbox[1]["label"], "Unpin");
  EXPECT_EQ(inbox.back(), json({{"id", "trash"},
                                {"label", "Trash"},
                                {"title", "Trash (#)"},
                                {"key", "#"},
                                {"danger", true}}));
  // Counted from the end, where the inbox row above has spam, spamNewsletter and trash, so that
  // buttons added further forward do not shift these checks.
  const json spam = call("inbox.actionBar", {{"view", "spam"}});
  EXPECT_EQ(spam[spam.size() - 2]["label"], "Afmelden");
  EXPECT_EQ(spam[spam.size() - 3]["title"],
            "Bevestig als spam bij je provider (helpt het filter leren)");
}

}  // namespace
}  // namespace tarvel::inbox
