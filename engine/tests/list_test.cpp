/*
 * Checks what the engine works out for the mail list: which threads a view shows and in which
 * order, how a row reads, and the counts and notices around it. Small builders make threads,
 * reminders and accounts as JSON, which the tests then alter and send. Requests that depend on
 * time carry the fixed kNow, so results do not hang on the clock, and the expected clock times are
 * one hour ahead of UTC. list.build answers with ids and groups, list.rows with the texts of the
 * rows it is given, list.counts with the sidebar's figures.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tarvel/bridge/registry.hpp"

namespace tarvel::list {
namespace {

using nlohmann::json;

constexpr std::int64_t kNow = 1'797'332'400'000;  // 2026-12-15T11:00:00.000Z (12:00 local)

json call(const char* name, const json& args) {
  // Set on each request, so a test run alone has the same setting as a full run.
  bridge::Registry::checkAnswers(true);
  return json::parse(bridge::engineRegistry().call(name, args.dump()));
}

json thread(const std::string& id, const std::string& at, const char* status = nullptr,
            json labels = nullptr, const std::string& account = "acc-default") {
  json t = {{"id", id},
            {"accountId", account},
            {"subject", "Onderwerp " + id},
            {"mailIds", json::array({"m-" + id})},
            {"participants", json::array({{{"email", "anna@klant.nl"}, {"name", "Anna"}}})},
            {"lastActiveAt", at},
            {"aiSummary", nullptr},
            {"hasAttachments", false},
            {"isMuted", false},
            {"latestFrom", {{"email", "anna@klant.nl"}, {"name", "Anna"}}},
            {"latestSnippet", "Hallo"}};
  // Without a status or labels the key is left out, not set to null. That is how t3 gets its
  // unknown status, which hideRead must keep and the unread count must skip.
  if (status != nullptr) t["latestStatus"] = status;
  if (!labels.is_null()) t["latestLabels"] = labels;
  return t;
}

// The id is made from target and source, so one thread can hold a manual and an auto reminder with
// different ids. The state is passed in and not worked out from returnAt, so a test must choose
// both to fit its case.
json reminder(const std::string& target, const std::string& source, const std::string& state,
              const std::string& returnAt,
              const std::string& createdAt = "2026-12-10T08:00:00.000Z") {
  return {{"id", "rem-" + target + "-" + source},
          {"targetType", "thread"},
          {"targetId", target},
          {"returnAt", returnAt},
          {"condition", "ifNoReply"},
          {"source", source},
          {"createdAt", createdAt},
          {"cancelledAt", nullptr},
          {"cancelReason", nullptr},
          {"autoDraftId", nullptr},
          {"reminderText", nullptr},
          {"state", state}};
}

json demoAccounts() {
  return json::array({{{"id", "acc-default"},
                       {"email", "demo@tarvel.app"},
                       {"displayName", "Demo"},
                       {"color", "#14b8a6"}}});
}

// The inbox of one mailbox: t5 is snoozed, t4 a newsletter, t3 of unknown status; a1 archived.
json mailbox() {
  return {
      {"view", "inbox"},
      {"lists",
       {{"main", json::array({thread("t1", "2026-12-15T10:00:00.000Z", "unread"),
                              thread("t2", "2026-12-15T09:00:00.000Z", "read"),
                              thread("t3", "2026-12-14T09:00:00.000Z"),
                              thread("t4", "2026-12-13T09:00:00.000Z", "unread",
                                     json::array({"newsletter"})),
                              thread("t5", "2026-12-15T08:00:00.000Z", "unread")})},
        {"archive", json::array({thread("a1", "2026-11-01T09:00:00.000Z", "read")})}}},
      {"reminders", json::array({reminder("t5", "manual", "pending", "2026-12-20T08:00:00.000Z")})},
      {"accounts", demoAccounts()},
      {"activeAccountId", "acc-default"},
      {"now", kNow}};
}

TEST(ListBuild, RowsOfEachViewAndFilter) {
  struct Row {
    const char* name;
    json patch;
    std::vector<std::string> ids;
    std::vector<std::string> bundle;
  };
  // The first search row gives its ids out of order and expects the newest activity first: t5 of
  // 15 December, t4 of the 13th, a1 of November. With terms set, a match also needs its id in
  // snippetIds, so t5 falls out. Pinning moves t3 to the front and leaves the others in their
  // order.
  const std::vector<Row> rows = {
      {"a snoozed thread leaves the inbox", json::object(), {"t1", "t2", "t3", "t4"}, {}},
      {"hideRead keeps an unknown status", {{"hideRead", true}}, {"t1", "t3", "t4"}, {}},
      {"bundling moves newsletters out", {{"bundleNewsletters", true}}, {"t1", "t2", "t3"}, {"t4"}},
      {"a pinned thread leads", {{"pinnedThreadIds", {"t3"}}}, {"t3", "t1", "t2", "t4"}, {}},
      {"search finds the snoozed and the archived thread; nothing is bundled",
       {{"searchActive", true},
        {"bundleNewsletters", true},
        {"search", {{"matchedIds", {"t5", "a1", "t4"}}}}},
       {"t5", "t4", "a1"},
       {}},
      {"free-text terms need a snippet",
       {{"searchActive", true},
        {"search", {{"matchedIds", {"t5", "a1"}}, {"snippetIds", {"a1"}}, {"terms", {"offerte"}}}}},
       {"a1"},
       {}},
      {"refine unread",
       {{"searchActive", true},
        {"refine", {{"unread", true}}},
        {"search", {{"matchedIds", {"t5", "a1"}}}}},
       {"t5"},
       {}},
      {"My reminders shows the snoozed thread", {{"view", "reminders"}}, {"t5"}, {}},
      {"Awaiting reply has nothing", {{"view", "reminders-waiting"}}, {}, {}},
  };
  for (const auto& row : rows) {
    json args = mailbox();
    // update replaces whole top-level keys, so a patch for search or refine must be complete; the
    // lists and reminders stay as mailbox made them.
    args.update(row.patch);
    const json out = call("list.build", args);
    ASSERT_FALSE(out.contains("error")) << row.name << ": " << out.dump();
    EXPECT_EQ(out["ids"].get<std::vector<std::string>>(), row.ids) << row.name;
    EXPECT_EQ(out["bundle"].get<std::vector<std::string>>(), row.bundle) << row.name;
  }
}

// The groups split the ids in order, one thread each: t1 is from today, t3 from the day before, a1
// from November. prefiltered holds the threads before the search narrows them, main list first and
// archive after, and so includes the snoozed t5.
TEST(ListBuild, SearchResultsAreGroupedByAge) {
  json args = mailbox();
  args.update({{"searchActive", true}, {"search", {{"matchedIds", {"a1", "t1", "t3"}}}}});
  const json out = call("list.build", args);
  EXPECT_EQ(out["ids"], json({"t1", "t3", "a1"}));
  EXPECT_EQ(out["groups"], json::parse(R"([
    {"kind":"age","key":"Vandaag","label":"Vandaag","color":"","count":1},
    {"kind":"age","key":"Deze week","label":"Deze week","color":"","count":1},
    {"kind":"age","key":"Ouder","label":"Ouder","color":"","count":1}])"));
  EXPECT_EQ(out["prefiltered"], json({"t1", "t2", "t3", "t4", "t5", "a1"}));
}

// The first call leaves waitingSortByUrgency out and sorts on the due time. w-old and w-new are
// due together, so the reminder made on 1 December beats the one of the 12th; w-late is due a day
// later and comes last although its thread was active most recently.
TEST(ListBuild, AwaitingReplyTieGoesToTheReminderOpenLongest) {
  const std::string due = "2026-12-16T08:00:00.000Z";
  json args = {{"view", "reminders-waiting"},
               {"lists",
                {{"main", json::array({thread("w-new", "2026-12-15T10:00:00.000Z", "read"),
                                       thread("w-old", "2026-12-14T10:00:00.000Z", "read"),
                                       thread("w-late", "2026-12-15T10:30:00.000Z", "read")})}}},
               {"reminders",
                json::array({reminder("w-new", "auto", "pending", due, "2026-12-12T08:00:00.000Z"),
                             reminder("w-old", "auto", "pending", due, "2026-12-01T08:00:00.000Z"),
                             reminder("w-late", "auto", "pending", "2026-12-17T08:00:00.000Z")})},
               {"accounts", demoAccounts()},
               {"activeAccountId", "acc-default"},
               {"now", kNow}};
  EXPECT_EQ(call("list.build", args)["ids"], json({"w-old", "w-new", "w-late"}));
  // Switched off, the age of the reminder no longer breaks the tie and w-new goes ahead of w-old.
  // w-late still comes last, so this is not a plain sort on latest activity.
  args["waitingSortByUrgency"] = false;
  EXPECT_EQ(call("list.build", args)["ids"], json({"w-new", "w-old", "w-late"}));
}

// Threads name these mailboxes by providerConnectionId: their accountId is c1 or c2, not acc-1 or
// acc-2. c9 matches neither, which makes that mailbox unlinked.
json twoMailboxes() {
  return json::array({{{"id", "acc-1"},
                       {"email", "ik@werk.nl"},
                       {"displayName", "Werk"},
                       {"color", "#14b8a6"},
                       {"providerConnectionId", "c1"}},
                      {{"id", "acc-2"},
                       {"email", "ik@thuis.nl"},
                       {"displayName", "Thuis"},
                       {"color", "#f87171"},
                       {"providerConnectionId", "c2"}}});
}

TEST(ListBuild, ReminderViewsAcrossMailboxes) {
  // The four reminders test different paths: a is pending and b returned, and both show; x has a
  // thread but no linked mailbox; gone has a linked mailbox but no thread in the lists, so it is
  // reported as missing. gone is also named in loadingTargetIds, and the reply is expected to be
  // pending.
  json args = {
      {"view", "reminders"},
      {"lists",
       {{"main",
         json::array({thread("gmail:c1:a", "2026-12-15T10:00:00.000Z", "read", nullptr, "c1"),
                      thread("gmail:c2:b", "2026-12-15T09:00:00.000Z", "read", nullptr, "c2"),
                      thread("gmail:c9:x", "2026-12-15T09:00:00.000Z", "read", nullptr, "c9")})}}},
      {"reminders",
       json::array({reminder("gmail:c1:a", "manual", "pending", "2026-12-18T08:00:00.000Z"),
                    reminder("gmail:c2:b", "manual", "returned", "2026-12-14T08:00:00.000Z"),
                    reminder("gmail:c9:x", "manual", "pending", "2026-12-14T08:00:00.000Z"),
                    reminder("gmail:c2:gone", "manual", "pending", "2026-12-19T08:00:00.000Z")})},
      {"accounts", twoMailboxes()},
      {"activeAccountId", "acc-1"},
      {"loadingTargetIds", {"gmail:c2:gone"}},
      {"now", kNow}};
  json out = call("list.build", args);
  // Grouped per mailbox in the accounts' order; the unlinked mailbox's thread is left out.
  EXPECT_EQ(out["ids"], json({"gmail:c1:a", "gmail:c2:b"}));
  EXPECT_EQ(out["groups"].size(), 2u);
  // The label is the domain of the mailbox's address, not its display name Thuis.
  EXPECT_EQ(out["groups"][1]["label"], "thuis.nl");
  EXPECT_EQ(out["missingTargets"], json({"gmail:c2:gone"}));
  EXPECT_TRUE(out["pending"]);

  args["reminderMailboxScope"] = "c2";
  out = call("list.build", args);
  EXPECT_EQ(out["reminderScope"], "c2");
  EXPECT_EQ(out["ids"], json({"gmail:c2:b"}));
  EXPECT_TRUE(out["groups"].empty());
}

TEST(ListSources, ListsEachViewReads) {
  const json inbox = call("list.sources", {{"view", "inbox"}, {"providerSearches", true}});
  EXPECT_EQ(inbox["mainFolder"], "inbox");
  EXPECT_FALSE(inbox["searchActive"]);
  EXPECT_TRUE(inbox["extras"].empty());
  // The active label becomes a search term in front of the trimmed text, so werk and " a " make
  // label:werk a. providerSearches alone does not bring a service search: one character is too
  // short, and in the waiting view even offerte does not lead to one.
  const json label = call("list.sources", {{"view", "inbox"},
                                           {"activeLabel", "werk"},
                                           {"searchText", " a "},
                                           {"providerSearches", true}});
  EXPECT_EQ(label["query"], "label:werk a");
  EXPECT_FALSE(label["serviceSearch"]);  // one character
  EXPECT_EQ(label["extras"], json({"archive", "sent"}));
  const json waiting =
      call("list.sources",
           {{"view", "reminders-waiting"}, {"searchText", "offerte"}, {"providerSearches", true}});
  EXPECT_FALSE(waiting["serviceSearch"]);
  EXPECT_TRUE(waiting["mainSpansLinked"]);
  EXPECT_EQ(waiting["extras"], json({"archive", "sent", "trash", "spam", "drafts"}));
}

// Wraps one thread as the only row. self is the user's own address, needed to tell the user from
// the other people in a thread. Inside this function thread is the argument and hides the builder
// of that name.
json rowArgs(const std::string& view, json thread, json reminders) {
  return {{"view", view},
          {"now", kNow},
          {"rows", json::array({{{"thread", std::move(thread)}}})},
          {"reminders", std::move(reminders)},
          {"accounts", demoAccounts()},
          {"self", "demo@tarvel.app"}};
}

// Days run from createdAt to kNow: 2 still has no tone, 3 warns and 7 is urgent. The times of day
// lie an hour before kNow's, so calendar days and full 24-hour days give the same number. An
// autoReason or a follow-up count replaces the plain reminder text, and a returned reminder shows
// the part of reminderText before the colon.
TEST(ListRows, ReminderPreviewAndLanes) {
  struct Row {
    std::string createdAt;
    json extra;
    std::string text;
    json lane;
  };
  const std::string due = "2026-12-16T08:30:00.000Z";  // tomorrow 09:30 local
  const std::vector<Row> rows = {
      {"2026-12-15T10:00:00.000Z",
       json::object(),
       "Reminder morgen 09:30",
       {{"days", 0}, {"text", "nieuw"}, {"tone", "none"}}},
      {"2026-12-13T10:00:00.000Z",
       json::object(),
       "Reminder morgen 09:30",
       {{"days", 2}, {"text", "2d"}, {"tone", "none"}}},
      {"2026-12-12T10:00:00.000Z",
       {{"autoReason", "Vraagt om een offerte"}},
       "Vraagt om een offerte",
       {{"days", 3}, {"text", "3d open"}, {"tone", "warn"}}},
      {"2026-12-08T10:00:00.000Z",
       {{"followUpSentCount", 2}},
       "2× follow-up verstuurd · volgende check morgen 09:30",
       {{"days", 7}, {"text", "7d open"}, {"tone", "urgent"}}},
      {"2026-12-08T10:00:00.000Z",
       {{"state", "returned"}, {"reminderText", "Te doen: bellen"}},
       "Te doen — terug",
       {{"days", 7}, {"text", "7d open"}, {"tone", "urgent"}}},
  };
  for (const auto& row : rows) {
    json r = reminder("t1", "auto", "pending", due, row.createdAt);
    r.update(row.extra);
    const json out = call(
        "list.rows",
        rowArgs("reminders-waiting", thread("t1", "2026-12-15T10:00:00.000Z"), json::array({r})));
    ASSERT_TRUE(out.is_array()) << out.dump();
    EXPECT_EQ(out[0]["preview"]["text"], row.text);
    EXPECT_EQ(out[0]["preview"]["lane"], row.lane) << row.text;
    EXPECT_EQ(out[0]["indicator"], "reminder");
  }
}

TEST(ListRows, NameTimeAndPreview) {
  json t = thread("t1", "2026-12-14T17:05:00.000Z", "unread");  // yesterday 18:05 local
  t["mailIds"] = {"m1", "m2", "m3"};
  // The less-than sign is escaped twice and the greater-than sign once, so a single round of
  // decoding would leave an entity in the text. The run of line breaks and blanks shrinks to one
  // space.
  t["latestSnippet"] = "Beste&nbsp;Anna,\n\n  de offerte &amp;lt;concept&gt; volgt";
  t["userActionType"] = "replied";
  const json out = call("list.rows", rowArgs("inbox", t, json::array()))[0];
  EXPECT_EQ(out["name"], "Anna");
  EXPECT_EQ(out["count"], " (3)");
  EXPECT_EQ(out["time"], "gist · 18:05");
  EXPECT_EQ(out["indicator"], "unread");
  EXPECT_EQ(out["action"], "replied");
  EXPECT_EQ(out["preview"]["text"], "Beste Anna, de offerte <concept> volgt");
  EXPECT_EQ(out["label"], "Anna: Onderwerp t1");

  // In Awaiting reply the name is the person awaited, not the user who wrote last.
  json mine = thread("t2", "2026-12-15T10:00:00.000Z");
  // Written in another case than self, yet it must count as the user, so the name comes from the
  // participant who is someone else, with the blanks around Bob cut off.
  mine["latestFrom"] = {{"email", "Demo@Tarvel.app"}};
  mine["participants"] = {{{"email", "demo@tarvel.app"}},
                          {{"email", "bob@klant.nl"}, {"name", " Bob "}}};
  const json waiting =
      call("list.rows",
           rowArgs("reminders-waiting", mine,
                   json::array({reminder("t2", "auto", "pending", "2026-12-16T08:00:00.000Z")})));
  EXPECT_EQ(waiting[0]["name"], "Bob");
}

TEST(ListRows, SentRowsNameTheRecipient) {
  const json self = {{"email", "demo@tarvel.app"}, {"name", "Jij"}};
  const json bob = {{"email", "bob@klant.nl"}, {"name", " Bob "}};
  const json cleo = {{"email", "cleo@klant.nl"}};
  struct Case {
    const char* view;
    json participants;
    json latest;  // the latest message, when loaded
    const char* name;
  };
  const std::vector<Case> cases = {
      {"sent", json::array({self, bob}), nullptr, "Bob"},
      // The loaded message's recipients win over the thread's participants; cc counts too.
      {"sent",
       json::array({self, bob}),
       {{"from", self}, {"to", {self}}, {"cc", {cleo}}},
       "cleo@klant.nl"},
      // A note to self has nobody else to name.
      {"sent", json::array({self}), nullptr, "Jij"},
      {"inbox", json::array({self, bob}), nullptr, "Jij"},
  };
  for (const auto& c : cases) {
    json t = thread("t1", "2026-12-15T10:00:00.000Z", "read");
    t["latestFrom"] = self;
    t["participants"] = c.participants;
    json args = rowArgs(c.view, t, json::array());
    if (!c.latest.is_null()) args["rows"][0]["latest"] = c.latest;
    const json out = call("list.rows", args);
    ASSERT_TRUE(out.is_array()) << out.dump();
    EXPECT_EQ(out[0]["name"], c.name) << c.view << " " << c.participants.dump();
  }
}

TEST(ListRows, PaperclipCountsOnlyRealAttachments) {
  const json logo = {{"filename", "image001.png"}, {"mimeType", "image/png"}, {"sizeBytes", 12000}};
  const json invoice = {
      {"filename", "Factuur-2024.pdf"}, {"mimeType", "application/pdf"}, {"sizeBytes", 20000}};
  struct Case {
    json attachments;
    int messages;
    json realAttachment;
    bool clip;
  };
  const std::vector<Case> cases = {
      {json::array({logo}), 1, nullptr, false},            // only a layout image
      {json::array({logo, invoice}), 1, nullptr, true},    // a real file beside it
      {json::array({logo}), 2, nullptr, true},             // an earlier message may have one
      {json::array(), 1, nullptr, true},                   // not loaded: the thread's flag holds
      {json::array({logo}), 1, true, true},                // the caller's answer wins
  };
  for (const auto& c : cases) {
    json t = thread("t1", "2026-12-15T10:00:00.000Z");
    // The flag is on in each case, so a missing clip can only come from the latest message, whose
    // one attachment is the logo. With two mailIds that message cannot speak for the earlier one,
    // and the flag holds.
    t["hasAttachments"] = true;
    t["mailIds"] = c.messages == 1 ? json::array({"m1"}) : json::array({"m1", "m2"});
    json row = {{"thread", t},
                {"latest",
                 {{"from", {{"email", "anna@klant.nl"}}},
                  {"subject", "Onderwerp"},
                  {"bodyText", "Hallo"},
                  {"attachments", c.attachments}}}};
    if (!c.realAttachment.is_null()) row["realAttachment"] = c.realAttachment;
    json args = rowArgs("inbox", t, json::array());
    args["rows"] = json::array({row});
    const json out = call("list.rows", args)[0];
    EXPECT_EQ(out.value("attachment", false), c.clip) << c.attachments.dump();
  }
}

// A range is a start and an end, end not included, in UTF-16 units. The emoji takes two units and
// the blank one, so Café runs from 3 to 7; in UTF-8 bytes it would start at 5. offer and offerte
// hit the same word but give a single range, 13 to 20.
TEST(ListRows, HighlightsInUtf16IgnoringCase) {
  json t = thread("t1", "2026-12-15T10:00:00.000Z");
  t["subject"] = "😀 Café CAFÉ offerte";
  t["latestSnippet"] = "de offerte van het café";
  json args = rowArgs("inbox", t, json::array());
  args["highlightTerms"] = {"café", "offer", "offerte"};
  const json out = call("list.rows", args)[0]["highlights"];
  EXPECT_EQ(out["subject"], json::parse("[[3,7],[8,12],[13,20]]"));
  EXPECT_EQ(out["preview"], json::parse("[[3,10],[19,23]]"));
  EXPECT_EQ(out["name"], json::array());
}

// The form changes with age: 30 seconds ago is nu, the same day a clock time, last Friday a
// weekday and time, earlier this year a date and time, last year a date and year. Text that is no
// time gives an empty string and keeps its place, so replies line up with the input.
TEST(ListTimes, RelativeTimes) {
  const json out =
      call("list.relativeTimes",
           {{"now", kNow},
            {"times",
             {"2026-12-15T10:59:30.000Z", "2026-12-15T07:05:00.000Z", "2026-12-11T09:00:00.000Z",
              "2026-03-02T09:00:00.000Z", "2025-03-02T09:00:00.000Z", "geen tijd"}}});
  EXPECT_EQ(out, json({"nu", "08:05", "vr · 10:00", "2 mrt · 10:00", "2 mrt 25", ""}));
}

TEST(ListCounts, SidebarCountsWhatTheListShows) {
  json args = mailbox();
  args.update({{"hideRead", true},
               {"bundleNewsletters", true},
               {"labels", {"werk", "werk/a/b", "zzz"}},
               {"knownThreads", args["lists"]["main"]}});
  // knownThreads was copied from the main list just above, before these labels are set, so the
  // label counts cannot come from that copy.
  args["lists"]["main"][0]["latestLabels"] = {"werk/a/b", "vip"};
  args["lists"]["main"][1]["latestLabels"] = {"werk"};
  const json out = call("list.counts", args);
  ASSERT_FALSE(out.contains("error")) << out.dump();
  // t1 counts; t3 (no status) is shown but not unread; t4 is bundled; t5 is snoozed.
  EXPECT_EQ(out["inbox"], 1);
  EXPECT_EQ(out["vip"], 1);
  // A thread counts for its label and for those above it: t1 under werk/a/b and t2 under werk make
  // 2 for werk. t2 is read, so these counts are not limited to unread threads, even with hideRead
  // on. werk/a was not sent; it is added to join werk and werk/a/b.
  EXPECT_EQ(out["labels"], json::parse(R"([
    {"path":"werk","name":"werk","depth":0,"parent":"","children":1,"descendants":2,"count":2},
    {"path":"werk/a","name":"a","depth":1,"parent":"werk","children":1,"descendants":1,"count":1},
    {"path":"werk/a/b","name":"b","depth":2,"parent":"werk/a","children":0,"descendants":0,"count":1},
    {"path":"zzz","name":"zzz","depth":0,"parent":"","children":0,"descendants":0,"count":0}])"));
  EXPECT_EQ(out["mine"]["title"], "1 thread met reminder");
}

TEST(ListCounts, ReturnedAndPendingReminderBadges) {
  json args = mailbox();
  args["labels"] = json::array();
  args["knownThreads"] = args["lists"]["main"];
  // This replaces the reminder that snoozed t5. t1 has a returned manual reminder and a pending
  // auto one, so it counts under both mine and waiting. gone has no thread and is left out of
  // mine, which leaves 2 threads, one returned and one open.
  args["reminders"] = {reminder("t1", "manual", "returned", "2026-12-14T08:00:00.000Z"),
                       reminder("t1", "auto", "pending", "2026-12-18T08:00:00.000Z"),
                       reminder("t2", "manual", "pending", "2026-12-18T08:00:00.000Z"),
                       reminder("gone", "manual", "pending", "2026-12-18T08:00:00.000Z")};
  const json out = call("list.counts", args);
  EXPECT_EQ(out["mine"]["threads"], 2);
  EXPECT_EQ(out["mine"]["title"], "2 threads · 1 reminder terug + 1 open");
  EXPECT_EQ(out["waiting"]["title"], "1 thread wacht op reactie");
  EXPECT_EQ(out["missingTargets"], json({"gone"}));
}

TEST(ListNotices, BulkResults) {
  struct Row {
    json args;
    std::string text;
    int ms;
  };
  // The archive, trash and spamNewsletter rows expect the same texts as the bulk kind of
  // inbox.notice, where the key is operation instead of action, so a new wording touches both
  // tests. keyTrash has a duration of its own, 2500 ms against 2800.
  const std::vector<Row> rows = {
      {{{"action", "archive"}, {"ok", 3}, {"failed", 0}}, "3 mails gearchiveerd", 2800},
      {{{"action", "trash"}, {"ok", 2}, {"failed", 1}},
       "2 verwijderd, 1 mislukt — lijst ververst",
       4500},
      {{{"action", "keyTrash"}, {"ok", 4}, {"failed", 0}}, "4 mails verwijderd", 2500},
      {{{"action", "spam"}, {"ok", 1}, {"failed", 0}},
       "1 als spam gemarkeerd (Junk/Spam bij provider)",
       2800},
      {{{"action", "spamNewsletter"},
        {"ok", 2},
        {"failed", 1},
        {"unsubscribed", 1},
        {"unsubscribeFailed", 1}},
       "2 naar spam/reclame. 1 mislukt. 1 afmelding OK. 1× afmelden mislukt.",
       4500},
  };
  for (const auto& row : rows) {
    const json out = call("list.bulkNotice", row.args);
    EXPECT_EQ(out["text"], row.text);
    EXPECT_EQ(out["durationMs"], row.ms) << row.text;
  }
}

}  // namespace
}  // namespace tarvel::list
