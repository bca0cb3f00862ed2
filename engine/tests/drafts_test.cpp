/*
 * Checks how the engine turns drafts from one form into another: stored text into usable drafts,
 * drafts into what may be stored, drafts into the threads and messages a mailbox shows, and stored
 * attachments into ones with a size and a data URL. Every step is a separate call by name with
 * JSON in and out, and the engine gets what it needs in the arguments. The tests build their input
 * from one complete draft and override only the fields a case is about, so a difference in outcome
 * points to that field.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tarvel/bridge/registry.hpp"

namespace tarvel::drafts {
namespace {

using nlohmann::json;

json call(const char* name, const json& args) {
  return json::parse(bridge::engineRegistry().call(name, args.dump()));
}

// Builds a complete draft with spaces around the subject and text, so trimming shows up in the
// results.
json draft(const std::string& id, const std::string& savedAt, json extra = json::object()) {
  json d = {{"id", id},
            {"accountId", "acc-1"},
            {"inReplyToMailId", nullptr},
            {"to", {{{"email", "ann@example.nl"}, {"name", "Ann"}}}},
            {"cc", {{{"email", "bob@example.nl"}}}},
            {"bcc", json::array()},
            {"subject", "  Offerte  "},
            {"bodyHtml", "<p>Hoi</p>"},
            {"bodyText", "  Hoi\n\n  Ann  "},
            {"attachments", json::array()},
            {"source", "user"},
            {"aiMetadata", nullptr},
            {"scheduledAt", nullptr},
            {"lastSavedAt", savedAt},
            {"status", "editing"}};
  // Replaces whole top-level fields without merging inside them: {"to", "ann"} turns the recipient
  // list into a plain string.
  d.update(extra);
  return d;
}

TEST(Drafts, StoredListKeepsWhatIsUsable) {
  const json stored = json::array(
      {draft("old", "2026-12-01T10:00:00.000Z"),
       draft("new", "2026-12-15T10:00:00.000Z"),
       {{"id", "bare"}, {"lastSavedAt", "2026-12-10T10:00:00.000Z"}},
       {{"id", "no-time"}},
       draft("bad-to", "2026-12-02T10:00:00.000Z", {{"to", "ann"}}),
       draft("bad-file", "2026-12-03T10:00:00.000Z", {{"attachments", {{{"name", "x"}}}}}),
       42});
  // Of the seven entries three are dropped: "no-time" has no lastSavedAt, "bad-to" has a string
  // for its recipients and 42 is no object.
  json out = call("drafts.load", {{"text", stored.dump()}});
  ASSERT_FALSE(out.contains("error")) << out.dump();
  std::vector<std::string> ids;
  for (const auto& d : out["drafts"]) ids.push_back(d["id"]);
  // The newest save comes first: 15, 10, 3 and 1 December.
  EXPECT_EQ(ids, (std::vector<std::string>{"new", "bare", "bad-file", "old"}));
  EXPECT_EQ(out["dropped"], 3);
  EXPECT_EQ(out["drafts"][1]["status"], "editing");  // an older copy gains the defaults
  // A malformed attachment costs only that attachment; the draft itself is kept with an empty
  // list.
  EXPECT_EQ(out["drafts"][2]["attachments"], json::array());
  // Text that does not parse counts as an empty store: no error, and nothing reported as dropped.
  EXPECT_EQ(call("drafts.load", {{"text", "[{"}}),
            json({{"drafts", json::array()}, {"dropped", 0}}));
}

TEST(Drafts, OnlyTheUsersOwnDraftsAreStored) {
  // Source and status both count: the assistant's draft is left out although it is ready, and the
  // sent one although the user wrote it.
  const json list = {
      draft("editing", "t"), draft("ready", "t", {{"status", "ready"}}),
      draft("assistant", "t", {{"source", "ai-auto-follow-up"}, {"status", "ready"}}),
      draft("sent", "t", {{"status", "sent"}})};
  std::vector<std::string> ids;
  for (const auto& d : call("drafts.toStore", {{"drafts", list}})) ids.push_back(d["id"]);
  EXPECT_EQ(ids, (std::vector<std::string>{"editing", "ready"}));
}

TEST(Drafts, AsThreadAndAsMessage) {
  json d = draft("d1", "2026-12-15T10:00:00.000Z");
  // Without listedFor every draft given is converted. The second has a blank subject and no
  // recipients, to reach the fallbacks.
  json thread =
      call("drafts.asThreads",
           {{"drafts", {d, draft("d2", "t", {{"subject", " "}, {"to", json::array()}})}}});
  ASSERT_FALSE(thread.contains("error")) << thread.dump();
  EXPECT_EQ(thread[0]["id"], "udraft-thr-d1");
  EXPECT_EQ(thread[0]["subject"], "Offerte");
  EXPECT_EQ(thread[0]["mailIds"], json::array({"udraft-mail-d1"}));
  // Ann from "to" and Bob from "cc" both take part.
  EXPECT_EQ(thread[0]["participants"].size(), 2u);
  // The snippet joins the text's lines and squeezes runs of white space to one space.
  EXPECT_EQ(thread[0]["latestSnippet"], "Hoi Ann");
  EXPECT_EQ(thread[0]["latestLabels"], json::array({"draft"}));
  // A draft's thread shows the recipient where received mail shows its sender.
  EXPECT_EQ(thread[0]["latestFrom"]["email"], "ann@example.nl");
  EXPECT_EQ(thread[1]["subject"], "(geen onderwerp)");
  // With no "to" the address is empty; Bob in "cc" is not used instead.
  EXPECT_EQ(thread[1]["latestFrom"], json({{"email", ""}}));

  // Each of the last three differs from the first in one respect, its status, account or source,
  // and listedFor leaves out all three.
  const json mixed = {d, draft("ready", "t", {{"status", "ready"}}),
                      draft("elsewhere", "t", {{"accountId", "acc-2"}}),
                      draft("assistant", "t", {{"source", "ai-auto-follow-up"}})};
  json listed = call("drafts.asThreads", {{"drafts", mixed}, {"listedFor", "acc-1"}});
  ASSERT_EQ(listed.size(), 1u) << listed.dump();
  EXPECT_EQ(listed[0]["id"], "udraft-thr-d1");

  json message = call("drafts.asMessages", {{"drafts", {d}}})[0];
  EXPECT_EQ(message["id"], "udraft-mail-d1");
  EXPECT_EQ(message["threadId"], "udraft-thr-d1");
  EXPECT_EQ(message["from"]["name"], "Concept");
  // The message keeps the subject exactly as typed, whereas the thread above shows it trimmed.
  EXPECT_EQ(message["subject"], "  Offerte  ");
  EXPECT_EQ(message["receivedAt"], "2026-12-15T10:00:00.000Z");
}

TEST(Drafts, RestoredAttachmentSizesLeavePaddingOut) {
  const json stored = {
      {{"filename", "a.bin"}, {"mimeType", ""}, {"contentBase64", "AAAAAAAA"}},
      {{"filename", "b.png"},
       {"mimeType", "image/png"},
       {"contentBase64", "AAAAAA=="},
       {"isInline", true},
       {"contentId", "logo"}},
      {{"filename", "c.txt"}, {"mimeType", "text/plain"}, {"contentBase64", "AAAAAAA="}},
      {{"filename", "e"}, {"mimeType", "x/y"}, {"contentBase64", ""}}};
  json out = call("drafts.attachments", {{"draftId", "d1"}, {"stored", stored}});
  ASSERT_EQ(out.size(), 4u) << out.dump();
  std::vector<std::int64_t> sizes;
  for (const auto& a : out) sizes.push_back(a["sizeBytes"]);
  // Four base64 characters stand for three bytes, less one for each "=": 8 characters give 6, with
  // "==" 4, with "=" 5, and an empty string 0.
  EXPECT_EQ(sizes, (std::vector<std::int64_t>{6, 4, 5, 0}));
  EXPECT_EQ(out[0]["id"], "att-d1-0");
  // An empty MIME type falls back to application/octet-stream in the data URL.
  EXPECT_EQ(out[0]["dataUrl"], "data:application/octet-stream;base64,AAAAAAAA");
  EXPECT_EQ(out[1]["contentId"], "logo");
  // A flag that was not stored stays absent; it is not filled in as false.
  EXPECT_FALSE(out[0].contains("isInline"));
}

}  // namespace
}  // namespace tarvel::drafts
