/*
 * Checks how messages become a thread summary and how ids, mailboxes, folders and labels are read.
 * The summary tests build messages as JSON, send them through the registry's batch call and
 * inspect the answer; the later tests mostly call the C++ functions directly and use the registry
 * where the JSON form itself matters. Scope tests combine the connection id inside a thread id
 * with the accounts' own connection ids. Fixtures are built afresh within each test, so a test may
 * alter its copy freely.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tarvel/bridge/registry.hpp"
#include "tarvel/mail/folders.hpp"
#include "tarvel/mail/ids.hpp"
#include "tarvel/mail/labels.hpp"
#include "tarvel/mail/mailbox.hpp"

namespace tarvel::mail {
namespace {

using nlohmann::json;

// The unnamed namespace gives this helper internal linkage, so another test source in tarvel::mail
// can define a function with the same signature without a clash at link time.
json call(const char* name, const json& args) {
  return json::parse(bridge::engineRegistry().call(name, args.dump()));
}

// One thread through the batch call: its summary, or the error value.
json summary(const json& thread) {
  json out = call("mail.threadSummaries", {{"threads", json::array({thread})}});
  // A good answer is an array with one entry per thread, while an error is an object, so the type
  // tells them apart. Tests of refused input read the error from the same return value.
  return out.is_array() ? out[0] : out;
}

// The account id equals the middle part of the thread id, as the scope rules expect of provider
// mail. The subject has a reply prefix and a double blank on purpose, to give the summary
// something to strip. Tests overwrite single members for their own case.
json message(const std::string& id, const std::string& receivedAt, const std::string& from,
             const std::vector<std::string>& to, const std::string& body = "") {
  // Starting from an explicit array keeps "to" an empty array, not null, when there are no
  // recipients.
  json toList = json::array();
  for (const auto& t : to) toList.push_back({{"email", t}});
  return {{"id", id},
          {"accountId", "conn-1"},
          {"threadId", "gmail:conn-1:t1"},
          {"from", {{"email", from}, {"name", "Name of " + from}}},
          {"to", toList},
          {"cc", json::array()},
          {"subject", "RE:  Offerte " + id},
          {"bodyText", body},
          {"bodyHtml", ""},
          {"attachments", json::array()},
          {"receivedAt", receivedAt},
          {"status", "read"},
          {"labels", json::array({"klanten/acme"})}};
}

// Messages out of order, in mixed time forms that order differently as raw text.
json threadFixture() {
  // In UTC this is 09:30, which makes m3 the latest message although it is listed first. The order
  // in time is m1 at 08:59:59.999, m2 at 09:00 and m3 at 09:30, the reverse of the order given.
  json last = message("m3", "2026-12-15T10:30:00+01:00", "ann@example.nl", {"me@example.nl"},
                      "  Laatste\n\n bericht\t hier ");
  last["status"] = "unread";
  last["labels"] = json::array({"vip", "SENT"});
  json withFile =
      message("m2", "2026-12-15T09:00:00Z", "me@example.nl", {"ann@example.nl", "bob@example.nl"});
  // The attachment sits on the middle message, so hasAttachments can be true only if more than the
  // latest message is examined.
  withFile["attachments"] = json::array({{{"id", "a1"}, {"filename", "x.pdf"}}});
  return json::array(
      {last, withFile,
       message("m1", "2026-12-15T08:59:59.999Z", "ann@example.nl", {"me@example.nl"})});
}

TEST(ThreadSummary, BuildsTheSummaryFromMessages) {
  json t = summary({{"messages", threadFixture()}});
  // Stops the test on an error answer and prints it, since the field checks below would say
  // nothing useful about the cause.
  ASSERT_FALSE(t.contains("error")) << t.dump();
  EXPECT_EQ(t["id"], "gmail:conn-1:t1");
  EXPECT_EQ(t["accountId"], "conn-1");
  EXPECT_EQ(t["subject"], "Offerte m1");  // from the earliest message, "RE:" and blanks removed
  EXPECT_EQ(t["mailIds"], json::array({"m1", "m2", "m3"}));
  // Where each address first occurs, one entry each.
  std::vector<std::string> emails;
  for (const auto& p : t["participants"]) emails.push_back(p["email"]);
  // Senders and recipients are walked in time order: m1 gives ann and me, and m2 adds only bob
  // because the other two are already present.
  EXPECT_EQ(emails,
            (std::vector<std::string>{"ann@example.nl", "me@example.nl", "bob@example.nl"}));
  EXPECT_EQ(t["lastActiveAt"], "2026-12-15T09:30:00.000Z");  // rewritten to the canonical form
  EXPECT_EQ(t["latestStatus"], "unread");
  // Labels come from the latest message alone; klanten/acme on the earlier two is not merged in.
  EXPECT_EQ(t["latestLabels"], json::array({"vip", "SENT"}));
  EXPECT_EQ(t["latestFrom"],
            json({{"email", "ann@example.nl"}, {"name", "Name of ann@example.nl"}}));
  // Each run of blanks, tabs and newlines becomes one space, and the ends are trimmed.
  EXPECT_EQ(t["latestSnippet"], "Laatste bericht hier");
  EXPECT_EQ(t["hasAttachments"], true);
  EXPECT_EQ(t["aiSummary"], nullptr);
  EXPECT_EQ(t["isMuted"], false);
}

TEST(ThreadSummary, APageOfThreadsInOneCall) {
  json other = message("x1", "2026-01-01T00:00:00Z", "zoe@example.nl", {});
  other["threadId"] = "gmail:conn-1:t2";
  const json out = call("mail.threadSummaries",
                        {{"threads",
                          {{{"messages", threadFixture()}},
                           {{"messages", {other}}, {"existing", {{"isMuted", true}}}}}}});
  // Must stop the test on failure: out is const, and indexing a const JSON array past its end is
  // undefined behaviour. An error object would also be caught here, having a size of 1.
  ASSERT_EQ(out.size(), 2u) << out.dump();
  EXPECT_EQ(out[0]["id"], "gmail:conn-1:t1");
  EXPECT_EQ(out[1]["id"], "gmail:conn-1:t2");
  EXPECT_EQ(out[1]["isMuted"], true);
  // An empty batch is allowed and gives an empty array, whereas a thread with no messages is
  // refused.
  EXPECT_EQ(call("mail.threadSummaries", {{"threads", json::array()}}), json::array());
}

// Position and content follow different rules: ann stays first because she sent the earliest
// message, but her name comes from the later message in which she is a recipient.
TEST(ThreadSummary, ParticipantHoldsTheRecordOfItsLastOccurrence) {
  json a = message("m1", "2026-01-01T00:00:00.000Z", "ann@example.nl", {"me@example.nl"});
  json b = message("m2", "2026-01-02T00:00:00.000Z", "me@example.nl", {"ann@example.nl"});
  b["to"][0]["name"] = "Ann B.";
  json t = summary({{"messages", {a, b}}});
  EXPECT_EQ(t["participants"][0], json({{"email", "ann@example.nl"}, {"name", "Ann B."}}));
  // Exact strings: a differently cased address is another participant.
  b["to"][0]["email"] = "Ann@example.nl";
  t = summary({{"messages", {a, b}}});
  // Now ann, me and Ann count as three.
  EXPECT_EQ(t["participants"].size(), 3u);
}

// An existing summary wins over what the messages would give for id, account and subject, and its
// folder, mute flag and AI summary are carried over. searchSnippet belongs to one search result
// and is dropped, so it cannot linger in a rebuilt summary.
TEST(ThreadSummary, KeepsWhatTheExistingSummaryHolds) {
  json existing = {
      {"id", "thr-001"},           {"accountId", "acc-default"},
      {"subject", "Kept subject"}, {"aiSummary", {{"text", "Samenvatting"}, {"confidence", 80}}},
      {"isMuted", true},           {"folder", "inbox"},
      {"searchSnippet", "stale"}};
  json t = summary({{"messages", threadFixture()}, {"existing", existing}});
  EXPECT_EQ(t["id"], "thr-001");
  EXPECT_EQ(t["accountId"], "acc-default");
  EXPECT_EQ(t["subject"], "Kept subject");
  EXPECT_EQ(t["aiSummary"]["confidence"], 80);
  EXPECT_EQ(t["isMuted"], true);
  EXPECT_EQ(t["folder"], "inbox");
  EXPECT_FALSE(t.contains("searchSnippet"));
}

// The emoji takes two UTF-16 units, so after 199 letters it would fill units 200 and 201. Cutting
// between them would leave half a pair, so the whole emoji goes and 199 letters remain. After 198
// letters it fills units 199 and 200 exactly and is kept, while the tail is cut.
TEST(ThreadSummary, SnippetIsCutAt200Utf16Units) {
  std::string body(199, 'x');
  body += "\xF0\x9F\x98\x80 tail";  // an emoji straddles the 200th unit
  json t = summary({{"messages", {message("m1", "2026-01-01T00:00:00Z", "a@x.nl", {}, body)}}});
  EXPECT_EQ(t["latestSnippet"], std::string(199, 'x'));
  body = std::string(198, 'y') + "\xF0\x9F\x98\x80 tail";
  t = summary({{"messages", {message("m1", "2026-01-01T00:00:00Z", "a@x.nl", {}, body)}}});
  EXPECT_EQ(t["latestSnippet"], std::string(198, 'y') + "\xF0\x9F\x98\x80");
}

TEST(ThreadSummary, OptionalFieldsAndEqualTimes) {
  // Equal times keep the given order; absent status/labels stay absent; unreadable time kept as is.
  json a = {{"id", "a"}, {"from", {{"email", "x@x.nl"}}}, {"receivedAt", "2026-01-01T00:00:00Z"}};
  json b = {
      {"id", "b"}, {"from", {{"email", "y@x.nl"}}}, {"receivedAt", "2026-01-01T00:00:00.000Z"}};
  json t = summary({{"messages", {a, b}}});
  // The two times are the same instant in different spellings, so neither may move ahead of the
  // other.
  EXPECT_EQ(t["mailIds"], json::array({"a", "b"}));
  EXPECT_FALSE(t.contains("latestStatus"));
  EXPECT_FALSE(t.contains("latestLabels"));
  EXPECT_EQ(t["subject"], "");
  b["receivedAt"] = "gisteren";
  t = summary({{"messages", {a, b}}});
  // A time that cannot be parsed does not fail the summary. The letter g comes after the digit 2,
  // which makes b the latest message.
  EXPECT_EQ(t["lastActiveAt"], "gisteren");  // sorts as text, after the digits
}

TEST(ThreadSummary, RefusesBadMessages) {
  struct Row {
    json args;
    const char* message;
  };
  json noFrom = message("m1", "2026-01-01T00:00:00Z", "a@x.nl", {});
  noFrom.erase("from");
  json badTo = message("m1", "2026-01-01T00:00:00Z", "a@x.nl", {});
  badTo["to"] = json::array({{{"email", 5}}});
  json badLabel = message("m1", "2026-01-01T00:00:00Z", "a@x.nl", {});
  badLabel["labels"] = json::array({"ok", nullptr});
  // The messages tell absent, empty and wrongly typed input apart, and give the full path to the
  // bad element with indexes from zero: in badLabel the first label is fine, so the error names
  // labels[1]. The existing summary is checked as strictly as the messages.
  const std::vector<Row> rows = {
      {json::object(), "messages is missing: expected an array"},
      {{{"messages", json::array()}}, "messages must not be empty"},
      {{{"messages", json::array({noFrom})}}, "messages[0].from is missing: expected an object"},
      {{{"messages", json::array({badTo})}}, "messages[0].to[0].email must be a string"},
      {{{"messages", json::array({badLabel})}}, "messages[0].labels[1] must be a string"},
      {{{"messages", json::array({1})}}, "messages[0] must be an object"},
      {{{"messages", threadFixture()}, {"existing", {{"isMuted", "yes"}}}},
       "existing.isMuted must be a boolean"},
  };
  for (const auto& r : rows) {
    json out = summary(r.args);
    EXPECT_EQ(out["error"]["code"], "bad_arguments") << r.args.dump();
    // The helper wraps the arguments as the only thread of a batch, which is where the threads[0]
    // prefix comes from.
    EXPECT_EQ(out["error"]["message"], std::string("threads[0].") + r.message) << r.args.dump();
  }
}

TEST(Ids, ConnectionIdOfAnId) {
  struct Row {
    const char* id;
    std::optional<std::string_view> connection;
  };
  // An id yields a connection only if it starts with gmail or outlook in lower case, followed by a
  // non-empty part closed by a second colon. What follows that colon is free: it may hold more
  // colons or be empty. Draft ids fail because the provider is not at the very start, even when a
  // provider id is embedded in them.
  const std::vector<Row> rows = {
      {"gmail:conn-1:abc", "conn-1"}, {"outlook:c2:AAMk:with:colons", "c2"},
      {"gmail::abc", std::nullopt},   {"imap:conn-1:abc", std::nullopt},
      {"gmail:conn-1", std::nullopt}, {"udraft-thr-gmail:conn-1:abc", std::nullopt},
      {"thr-001", std::nullopt},      {"Gmail:conn-1:abc", std::nullopt},
      {"gmail:conn-1:", "conn-1"},
  };
  for (const auto& r : rows) EXPECT_EQ(connectionIdOf(r.id), r.connection) << r.id;
}

TEST(Mailbox, ScopeForms) {
  // Designated initializers must follow the order in which the members are declared, so reordering
  // the members of Account breaks these lines at compile time.
  const Account personal{.id = "acc-1", .email = "ik@example.nl", .providerConnectionId = "conn-1"};
  const Account work{.id = "acc-2", .email = "ik@work.nl", .providerConnectionId = "conn-2"};
  const Account local{.id = "acc-3", .email = "x@y.nl"};
  struct Row {
    const char* what;
    std::string threadId;
    std::string accountId;
    std::string active;
    std::vector<Account> accounts;
    bool activeScope;
    bool linkedScope;
  };
  // The active scope narrows the list only when there are several accounts and the active one is
  // known and linked; with one account, or with acc-3 or acc-x active, foreign threads stay
  // visible. The linked scope takes no active account and asks whether the connection belongs to
  // any account given. Draft ids carry no connection, so the account id decides for them: acc-2 is
  // outside the scope of acc-1. A demo thread passes both.
  const std::vector<Row> rows = {
      {"own connection", "gmail:conn-1:t", "conn-1", "acc-1", {personal, work}, true, true},
      {"other connection", "gmail:conn-2:t", "conn-2", "acc-1", {personal, work}, false, true},
      {"unknown connection", "gmail:conn-9:t", "conn-9", "acc-1", {personal, work}, false, false},
      {"demo thread", "thr-001", "acc-default", "acc-1", {personal, work}, true, true},
      {"one account", "gmail:conn-9:t", "conn-9", "acc-1", {personal}, true, false},
      {"draft of active", "udraft-thr-d1", "acc-1", "acc-1", {personal, work}, true, true},
      {"draft of other", "udraft-thr-d1", "acc-2", "acc-1", {personal, work}, false, true},
      {"active unlinked", "gmail:conn-2:t", "conn-2", "acc-3", {local, work}, true, true},
      {"active unknown", "gmail:conn-2:t", "conn-2", "acc-x", {personal, work}, true, true},
  };
  for (const auto& r : rows) {
    const ThreadId id(r.threadId);
    EXPECT_EQ(inActiveMailboxScope(id, r.accountId, r.active, r.accounts), r.activeScope) << r.what;
    EXPECT_EQ(inLinkedMailboxScope(id, r.accountId, r.accounts), r.linkedScope) << r.what;
  }
}

TEST(Mailbox, LinkedMailboxesKeepTheWholeAccount) {
  json accounts =
      json::array({{{"id", "a"}, {"email", "a@x.nl"}, {"displayName", "a"}, {"color", "#14b8a6"}},
                   {{"id", "b"},
                    {"email", ""},
                    {"displayName", ""},
                    {"providerConnectionId", "conn-b"},
                    {"color", "#000000"},
                    {"signatureId", "sig-1"}},
                   {{"id", "c"},
                    {"email", ""},
                    {"displayName", ""},
                    {"color", ""},
                    {"providerConnectionId", ""}}});
  // Only b has a connection id; the empty one on c counts as none. The entry comes back with
  // fields such as signatureId intact.
  EXPECT_EQ(call("mail.linkedMailboxes", {{"accounts", accounts}}), json::array({accounts[1]}));
  accounts.erase(1);
  // With b gone no account is linked, and the call then returns the complete list, not an empty
  // one.
  EXPECT_EQ(call("mail.linkedMailboxes", {{"accounts", accounts}}), accounts);
}

TEST(Mailbox, ShortLabel) {
  struct Row {
    Account account;
    const char* label;
  };
  // The label is the lower-cased domain if there is one, then the display name, then the raw
  // email, then the fixed word Account.
  const std::vector<Row> rows = {
      {{.id = "a", .email = "Ik@Example.NL", .displayName = "Ik"}, "example.nl"},
      {{.id = "a", .email = "ik", .displayName = "Ik"}, "Ik"},
      {{.id = "a", .email = "ik"}, "ik"},
      {{.id = "a"}, "Account"},
      {{.id = "a", .email = "ik@", .displayName = "Ik"}, "Ik"},  // nothing after the at sign
  };
  for (const auto& r : rows) EXPECT_EQ(accountShortLabel(r.account), r.label) << r.account.email;
}

TEST(Folders, ViewToFolderAndSubfolderRestriction) {
  struct Row {
    const char* view;
    const char* folder;
  };
  // Views with no folder of their own, such as vip and label, fall back to inbox. The name for the
  // nested view is supplied by the caller, while the registry call below fills in inbox_nested.
  const std::vector<Row> rows = {
      {"archive", "archive"}, {"sent", "sent"},
      {"drafts", "drafts"},   {"spam", "spam"},
      {"trash", "trash"},     {"outlook-inbox-subfolders", "outlook_mailbox_nested"},
      {"inbox", "inbox"},     {"vip", "inbox"},
      {"label", "inbox"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(folderForView(r.view, "outlook_mailbox_nested"), r.folder) << r.view;
  }
  EXPECT_EQ(call("mail.folderForView", {{"view", "outlook-inbox-subfolders"}}), "inbox_nested");

  // Both spellings of the nested folder accept a restriction, but the plain inbox does not. The
  // comparison is case-sensitive, so Sent is refused although sent passes.
  for (const char* f :
       {"inbox_nested", "outlook_mailbox_nested", "drafts", "sent", "archive", "trash", "spam"}) {
    EXPECT_TRUE(acceptsSubfolderRestriction(f)) << f;
  }
  for (const char* f : {"inbox", "", "Sent"}) EXPECT_FALSE(acceptsSubfolderRestriction(f)) << f;
}

TEST(Labels, UnderPathAndMarkers) {
  struct Row {
    const char* label;
    const char* path;
    bool under;
  };
  // A label is under a path if it equals it or continues it with a slash. A bare prefix test would
  // wrongly take in klanten-oud. The relation runs one way: the parent klanten is not under
  // klanten/acme.
  const std::vector<Row> rows = {
      {"klanten", "klanten", true},       {"klanten/acme", "klanten", true},
      {"klanten-oud", "klanten", false},  {"klantenservice/x", "klanten", false},
      {"klanten", "klanten/acme", false}, {"Klanten/acme", "klanten", false},
  };
  for (const auto& r : rows) EXPECT_EQ(labelUnder(r.label, r.path), r.under) << r.label;

  // vip also matches through a sublabel such as vip/board. Case matters in both directions: SENT
  // marks sent mail but sent does not, and VIP is not vip. Near matches such as vipper and drafts
  // set nothing.
  EXPECT_EQ(labelMarkers({"newsletter", "vip/board", "SENT", "klanten"}),
            (LabelMarkers{.newsletter = true, .vip = true, .sent = true}));
  EXPECT_EQ(labelMarkers({"sent", "VIP", "vipper", "drafts"}), LabelMarkers{});
  // The label automated sets both automated and bulk. Take care when editing the set: the JSON
  // library reads a nested list of exactly two strings as a key and its value, so cutting this one
  // to two labels would turn it into an object.
  EXPECT_EQ(call("mail.labelMarkers", {{"labelSets", {{"automated", "draft", "scheduled"}}}})[0],
            json({{"newsletter", false},
                  {"automated", true},
                  {"bulk", true},
                  {"vip", false},
                  {"draft", true},
                  {"sent", false},
                  {"scheduled", true}}));
}

}  // namespace
}  // namespace tarvel::mail
