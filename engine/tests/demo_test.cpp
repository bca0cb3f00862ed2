/*
 * Drives the demo mailbox through the engine's registry, by function name and with JSON both ways.
 * The mailbox lives in a state object: a test passes it in, and a call that changes something
 * returns the new one under "state" with the events it caused. Steps that build on each other must
 * therefore hand on the state from the previous reply, and a test that wants a fresh mailbox
 * starts from the loaded one again. A fixed clock makes ids and times predictable, and small
 * helpers reduce replies to thread ids and folder counts for comparison.
 */
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tarvel/bridge/registry.hpp"
#include "tarvel/time/iso.hpp"

namespace tarvel::demo {
namespace {

using nlohmann::json;

// A refused call comes back as ordinary JSON with an "error" field, so tests look for that field
// before they read the rest.
json call(const char* name, const json& args) {
  return json::parse(bridge::engineRegistry().call(name, args.dump()));
}

// 15 December 2026, 12:00 in Amsterdam.
constexpr std::int64_t kNow = 1'797'332'400'000;

// The data set is loaded once and handed out by value, so a test can change its copy without
// touching what the next test gets.
json loaded() {
  static const json kState = call("demo.load", {{"now", kNow}});
  return kState;
}

std::vector<std::string> ids(const json& list) {
  std::vector<std::string> out;
  for (const auto& r : list) out.push_back(r["id"]);
  return out;
}

// Counts threads, not mails, and one thread can be counted under more than one folder.
std::map<std::string, std::size_t> folderCounts(const json& state) {
  std::map<std::string, std::size_t> out;
  for (const char* f : {"inbox", "sent", "drafts", "archive", "trash", "spam"}) {
    out[f] = call("demo.threads", {{"state", state}, {"folder", f}}).size();
  }
  return out;
}

json threadOf(const json& state, const std::string& id) {
  return call("demo.thread", {{"state", state}, {"id", id}});
}

TEST(DemoMailbox, TheDataSet) {
  const json state = loaded();
  ASSERT_FALSE(state.contains("error")) << state.dump();
  EXPECT_EQ(state["messages"].size(), 36u);
  EXPECT_EQ(state["threads"].size(), 34u);
  // Inbox and spam together already make up the 34 threads (33 + 1), so the 2 threads in sent are
  // also listed in the inbox.
  EXPECT_EQ(
      folderCounts(state),
      (std::map<std::string, std::size_t>{
          {"inbox", 33}, {"sent", 2}, {"drafts", 0}, {"archive", 0}, {"trash", 0}, {"spam", 1}}));
  // The ids run from the oldest mail to the newest. Two mails in one thread is also why there can
  // be more messages than threads.
  EXPECT_EQ(threadOf(state, "thr-001")["mailIds"], json::array({"m-001", "m-027"}));
  EXPECT_EQ(threadOf(state, "thr-001")["subject"], "Offerteaanvraag renovatie kantoor");
  const json spam = call("demo.threads", {{"state", state}, {"folder", "spam"}});
  EXPECT_EQ(ids(spam), std::vector<std::string>{"thr-spam-001"});
  // Spam must not leak into the inbox list, so each listed thread is checked, not just the count.
  for (const auto& t : call("demo.threads", {{"state", state}, {"folder", "inbox"}})) {
    EXPECT_NE(t["id"], "thr-spam-001");
  }
  // Newest first: m-029 arrived 15 minutes ago.
  const json inbox = call("demo.threads", {{"state", state}, {"folder", "inbox"}, {"limit", 2}});
  EXPECT_EQ(ids(inbox), (std::vector<std::string>{"thr-029", "thr-028"}));
  // The thread's time is that of its mail: 12:00 local is 11:00 UTC, so this is 11:45 UTC.
  EXPECT_EQ(inbox[0]["lastActiveAt"], time::formatIso(kNow - 15 * 60'000).value());
  // "5 days ago at 19:30" is local time.
  const json m015 = call("demo.mails", {{"state", state}, {"ids", {"m-015"}}})[0];
  // Five days before 15 December is the 10th, and Amsterdam is one hour ahead of UTC in winter, so
  // 19:30 becomes 18:30Z.
  EXPECT_EQ(m015["receivedAt"], "2026-12-10T18:30:00.000Z");
  EXPECT_EQ(m015["bodyHtml"],
            "<p>Hee! Zin om zaterdag te komen eten? Neem gerust iemand mee. x Femke</p>");
}

TEST(DemoMailbox, UnknownIdsAreNotFound) {
  const json state = loaded();
  EXPECT_EQ(threadOf(state, "thr-999")["error"],
            json({{"code", "not_found"}, {"message", "Thread thr-999 bestaat niet"}}));
  // One unknown id fails the whole request, even though m-001 exists; there is no partial list.
  EXPECT_EQ(call("demo.mails", {{"state", state}, {"ids", {"m-001", "m-x"}}})["error"]["message"],
            "Mail m-x bestaat niet");
  EXPECT_EQ(
      call("demo.markRead", {{"state", state}, {"id", "m-x"}, {"read", true}})["error"]["code"],
      "not_found");
}

TEST(DemoMailbox, SendAddsTheFooterOnceAndFilesTheMail) {
  // The triple braces around the recipient matter: with two, nlohmann would build a single object
  // instead of a list holding one.
  json reply = call("demo.send", {{"state", loaded()},
                                  {"mail",
                                   {{"to", {{{"email", "lotte@acme-bouw.example"}}}},
                                    {"subject", "Re: Offerte"},
                                    {"bodyHtml", "  <p>Prima</p>  "},
                                    {"inReplyToMailId", "m-001"}}},
                                  {"now", kNow}});
  ASSERT_FALSE(reply.contains("error")) << reply.dump();
  const json& m = reply["message"];
  EXPECT_EQ(m["id"], "m-out-" + std::to_string(kNow));
  // The thread follows from inReplyToMailId alone: m-001 belongs to thr-001.
  EXPECT_EQ(m["threadId"], "thr-001");
  EXPECT_EQ(m["labels"], json::array({"SENT"}));
  EXPECT_EQ(m["from"]["name"], "Jij");
  const std::string html = m["bodyHtml"];
  // The spaces around the body are trimmed, and the footer table follows directly after it.
  EXPECT_TRUE(html.starts_with("<p>Prima</p><table"));
  EXPECT_NE(html.find("data-tarvel-sent-footer=\"1\""), std::string::npos);
  EXPECT_EQ(m["bodyText"], "Prima\n\n— Verzonden met Tarvel");  // text from the HTML
  EXPECT_EQ(reply["events"].back()["type"], "mail-added");
  // The thread event comes before the closing mail-added event, and it already counts the reply:
  // m-001, m-027 and the new mail.
  EXPECT_EQ(reply["events"][0]["thread"]["mailIds"].size(), 3u);

  // Sending a body that already carries the footer (a resend) leaves it alone.
  json again = call("demo.send", {{"state", reply["state"]},
                                  {"mail",
                                   {{"to", json::array()},
                                    {"subject", "Nieuw"},
                                    {"bodyHtml", m["bodyHtml"]},
                                    {"bodyText", m["bodyText"]}}},
                                  {"mode", "scheduled"},
                                  {"now", kNow}});
  // This send starts from the state that already holds the reply, which is what makes the ids
  // collide below.
  const json& second = again["message"];
  EXPECT_EQ(second["bodyHtml"], m["bodyHtml"]);
  EXPECT_EQ(second["bodyText"], m["bodyText"]);
  EXPECT_EQ(second["labels"], json::array({"scheduled"}));
  // Same millisecond, still its own ids; a new thread only the user wrote is sent mail.
  EXPECT_EQ(second["id"], "m-out-" + std::to_string(kNow) + "-2");
  // The thread id needs no suffix: the first send joined thr-001, so no thread had taken this id
  // yet.
  EXPECT_EQ(second["threadId"], "thr-out-" + std::to_string(kNow));
  const auto counts = folderCounts(again["state"]);
  // Compared with the loaded set, sent grows from 2 to 3 and the inbox stays at 33.
  EXPECT_EQ(counts.at("sent"), 3u);
  EXPECT_EQ(counts.at("inbox"), 33u);

  // A text-only mail keeps its words in the HTML part.
  json plain = call("demo.send",
                    {{"state", loaded()},
                     {"mail", {{"to", json::array()}, {"subject", "x"}, {"bodyText", "Hoi <jij>"}}},
                     {"now", kNow}});
  // Angle brackets in the text are escaped; left as they are, a browser would take <jij> for a tag
  // and not show it.
  EXPECT_TRUE(
      plain["message"]["bodyHtml"].get<std::string>().starts_with("<p>Hoi &lt;jij&gt;</p><table"));
}

TEST(DemoMailbox, MarkReadRebuildsTheThread) {
  // Changing one mail also changes what its thread shows, so there are two events: first the mail,
  // then the rebuilt thread. The size is asserted because the next lines index into the list.
  json read = call("demo.markRead", {{"state", loaded()}, {"id", "m-029"}, {"read", true}});
  ASSERT_EQ(read["events"].size(), 2u);
  EXPECT_EQ(read["events"][0]["type"], "mail-updated");
  EXPECT_EQ(read["events"][0]["mail"]["status"], "read");
  EXPECT_EQ(read["events"][1]["thread"]["latestStatus"], "read");
  EXPECT_EQ(threadOf(read["state"], "thr-029")["latestStatus"], "read");
  // Continues from the read state, to show that the flag also works the other way.
  json unread = call("demo.markRead", {{"state", read["state"]}, {"id", "m-029"}, {"read", false}});
  EXPECT_EQ(threadOf(unread["state"], "thr-029")["latestStatus"], "unread");
  // Spam stays spam whatever the flag.
  json spam = call("demo.markRead", {{"state", loaded()}, {"id", "m-spam-001"}, {"read", true}});
  EXPECT_EQ(spam["events"][0]["mail"]["status"], "spam");
}

TEST(DemoMailbox, MovesAndRestore) {
  // Pairs the target given to demo.move with the folder where the thread must then be found.
  struct Row {
    const char* to;
    const char* folder;
  };
  // Each target starts from the loaded mailbox, so the moves do not add up and the expected counts
  // hold for every row.
  for (const Row& row :
       std::vector<Row>{{"archive", "archive"}, {"trash", "trash"}, {"spam", "spam"}}) {
    // Names the target in a failure message, since the three rows share the same checks.
    SCOPED_TRACE(row.to);
    json moved = call("demo.move", {{"state", loaded()}, {"threadId", "thr-011"}, {"to", row.to}});
    ASSERT_FALSE(moved.contains("error")) << moved.dump();
    // A thread moved as a whole stays findable in its folder, the trash included.
    EXPECT_EQ(ids(call("demo.threads", {{"state", moved["state"]}, {"folder", row.folder}})),
              std::vector<std::string>(row.folder == std::string("spam")
                                           ? std::vector<std::string>{"thr-spam-001", "thr-011"}
                                           : std::vector<std::string>{"thr-011"}));
    // The move takes exactly one thread out of the inbox, from 33 to 32.
    EXPECT_EQ(folderCounts(moved["state"]).at("inbox"), 32u);
    // Restore is not told where the thread came from; the same call has to work from archive,
    // trash and spam.
    json back =
        call("demo.move", {{"state", moved["state"]}, {"threadId", "thr-011"}, {"to", "restore"}});
    ASSERT_FALSE(back.contains("error")) << back.dump();
    EXPECT_EQ(threadOf(back["state"], "thr-011")["latestStatus"], "read");
    // Comparing all six folders also catches a thread that is back in the inbox but still listed
    // where it had been moved.
    EXPECT_EQ(folderCounts(back["state"]), folderCounts(loaded()));
  }
  // This target files the thread as spam and also reports on the unsubscribe attempt, which the
  // demo does not really make.
  json report =
      call("demo.move", {{"state", loaded()}, {"threadId", "thr-004"}, {"to", "spamNewsletter"}});
  EXPECT_EQ(report["report"]["unsubscribeDetail"], "Demo: geen echte List-Unsubscribe");
  EXPECT_EQ(threadOf(report["state"], "thr-004")["latestStatus"], "spam");
}

TEST(DemoMailbox, Labels) {
  json added = call("demo.label",
                    {{"state", loaded()}, {"mailId", "m-027"}, {"label", "vip"}, {"add", true}});
  // Adding a label that is already there still succeeds and sends an event, but the label appears
  // only once.
  json twice =
      call("demo.label",
           {{"state", added["state"]}, {"mailId", "m-027"}, {"label", "vip"}, {"add", true}});
  EXPECT_EQ(twice["events"][0]["mail"]["labels"], json::array({"vip"}));
  // The thread shows the labels of its latest mail, m-027, so labelling that mail is visible here.
  EXPECT_EQ(threadOf(twice["state"], "thr-001")["latestLabels"], json::array({"vip"}));
  json removed =
      call("demo.label",
           {{"state", twice["state"]}, {"mailId", "m-027"}, {"label", "vip"}, {"add", false}});
  // Removing the last label leaves an empty list, not a missing field or null.
  EXPECT_EQ(threadOf(removed["state"], "thr-001")["latestLabels"], json::array());
}

TEST(DemoMailbox, SeedReminders) {
  // The call needs only the clock, as the reminder times are worked out from it.
  json seeds = call("demo.seedReminders", {{"now", kNow}});
  ASSERT_EQ(seeds.size(), 2u);
  EXPECT_EQ(seeds[0]["targetId"], "thr-005");
  // At the fixed clock of 11:00 UTC this reminder is already three hours past its return time, yet
  // its state is still pending.
  EXPECT_EQ(seeds[0]["returnAt"], "2026-12-15T08:00:00.000Z");  // today 09:00 local
  EXPECT_EQ(seeds[0]["createdAt"], "2026-12-13T15:00:00.000Z");
  // Two days ahead at 10:00 local time, which is 09:00 UTC in winter.
  EXPECT_EQ(seeds[1]["returnAt"], "2026-12-17T09:00:00.000Z");
  EXPECT_EQ(seeds[1]["confidence"], 78);
  EXPECT_EQ(seeds[1]["source"], "auto");
  for (const auto& s : seeds) EXPECT_EQ(s["state"], "pending");
}

}  // namespace
}  // namespace tarvel::demo
