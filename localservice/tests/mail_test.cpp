// The mail routes over HTTP against the seeded sample mailbox: paging, ownership, sending and the
// change stream, moves, labels, attachment files, reminders and the test switches.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "harness.hpp"

namespace tarvel::ls::test {
namespace {

std::string enc(const std::string& id) { return urlEncode(id); }

// A registered user with one connected mailbox, as most tests here need it. It only refers to the
// service, so the TestService must outlive it. Paths are given without "/api", which get and post
// put in front.
struct Mailbox {
  TestService& svc;
  std::string token;
  std::string connectionId;

  HttpResult get(const std::string& path) { return svc.get("/api" + path, bearer(token)); }
  HttpResult post(const std::string& path, const json& body = json::object()) {
    return svc.post("/api" + path, body, withJson());
  }
  Headers withJson() const {
    return {{"Authorization", "Bearer " + token}, {"Content-Type", "application/json"}};
  }
  // Asks with provider=gmail, so it is of use for Gmail mailboxes only. extra is appended as it is
  // and must start with "&".
  json list(const std::string& folder, const std::string& extra = "") {
    auto r = get("/mail/threads?provider=gmail&folder=" + folder + "&connectionId=" + connectionId + extra);
    EXPECT_EQ(r.status, 200) << r.body;
    return r.parsed();
  }
  bool listed(const std::string& folder, const std::string& threadId) {
    // A page holds 100 threads unless a limit is given, so without the 500 an older thread could
    // be missed and taken for moved.
    for (const auto& t : list(folder, "&limit=500"))
      if (t["id"] == threadId) return true;
    return false;
  }
};

// Registers the user and connects the sample mailbox in one go. months is passed on to
// connectMailbox: the paging test takes 24 to get more than one page, and tests that only need
// their own sent mail take 1 or 0.
Mailbox connected(TestService& svc, const std::string& email, int months = 12,
                  const std::string& provider = "gmail") {
  std::string token = svc.registerUser(email);
  std::string id = svc.connectMailbox(token, provider, months);
  return {svc, token, id};
}

json firstWith(const json& threads, const std::function<bool(const json&)>& wanted) {
  for (const auto& t : threads)
    if (wanted(t)) return t;
  // ASSERT cannot be used in a function that returns a value, so the failure is recorded and the
  // caller goes on with an empty object.
  ADD_FAILURE() << "no such thread";
  return json::object();
}

// Walks the inbox page by page, giving the lastActiveAt of the last thread as the next "before",
// and checks that no thread comes twice, that the order is newest first, and that each page but
// the last is full.
TEST(MailThreads, PagesOfAHundredFollowEachOtherWithBefore) {
  TestService svc;
  Mailbox box = connected(svc, "paging@example.nl", 24);
  std::set<std::string> seen;
  std::string before;
  std::vector<size_t> sizes;
  // The limit of 20 pages keeps the test from going round forever if "before" had no effect.
  for (int page = 0; page < 20; ++page) {
    json threads = box.list("inbox", before.empty() ? "" : "&before=" + urlEncode(before));
    sizes.push_back(threads.size());
    for (size_t i = 0; i < threads.size(); ++i) {
      const auto& t = threads[i];
      EXPECT_TRUE(seen.insert(t["id"].get<std::string>()).second) << "twice: " << t["id"];
      // The times are ISO strings of one fixed form, so comparing them as text compares them in
      // time. The bound is strict: a thread from exactly that moment belongs to the page before.
      if (!before.empty()) EXPECT_LT(t["lastActiveAt"].get<std::string>(), before);
      // Within a page two threads may share the same time, so equal is allowed here.
      if (i) EXPECT_LE(t["lastActiveAt"].get<std::string>(), threads[i - 1]["lastActiveAt"].get<std::string>());
      EXPECT_EQ(t["folder"], "inbox");
      EXPECT_EQ(t["accountId"], box.connectionId);
    }
    // A page that is not full is the last one. With exactly 200 threads a third, empty page would
    // end the walk.
    if (threads.size() < 100) break;
    before = threads.back()["lastActiveAt"];
  }
  // One page would leave "before" untested, so too small a sample is a failure of the test itself.
  ASSERT_GE(sizes.size(), 2u) << "the sample inbox should need more than one page";
  for (size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_EQ(sizes[i], 100u);
  EXPECT_LT(sizes.back(), 100u);

  // The boundary thread itself is not on the page that starts before it.
  json first = box.list("inbox", "&limit=3");
  // Of threads 0, 1 and 2, "before" is set to the time of number 1, so the next page has to begin
  // with number 2.
  json next = box.list("inbox", "&limit=3&before=" + urlEncode(first[1]["lastActiveAt"]));
  EXPECT_EQ(next[0]["id"], first[2]["id"]);
  // Any ISO form of the same moment pages the same.
  std::string noMillis = first[1]["lastActiveAt"].get<std::string>().substr(0, 19) + "Z";
  // The first 19 characters run up to the seconds, as in "2025-01-02T03:04:05"; adding "Z" gives
  // the same moment without milliseconds. A word in place of a time and an unknown folder are
  // refused with 400.
  EXPECT_EQ(box.get("/mail/threads?folder=inbox&before=" + noMillis).status, 200);
  EXPECT_EQ(box.get("/mail/threads?folder=inbox&before=gisteren").status, 400);
  EXPECT_EQ(box.get("/mail/threads?folder=postvak").status, 400);
}

// Bob asks for things that exist but are Ann's. The answer must be 404 and not 403, so that it
// does not tell him that such an id exists.
TEST(MailThreads, AnotherUsersMailIsNotFound) {
  TestService svc;
  Mailbox ann = connected(svc, "ann@example.nl", 6);
  Mailbox bob = connected(svc, "bob@example.nl", 6);
  // A thread with an attachment is needed, so that the file path below is a real one.
  json thread = firstWith(ann.list("inbox"), [](const json& t) { return t["hasAttachments"] == true; });
  std::string threadId = thread["id"], mailId = thread["mailIds"][0];
  json message = ann.get("/mail/messages/" + enc(mailId)).parsed();
  ASSERT_FALSE(message["attachments"].empty());
  std::string file = "/mail/messages/" + enc(mailId) + "/attachments/" +
                     enc(message["attachments"][0]["id"]) + "/file";
  // Ann gets the file at this very path, so Bob's 404 can only come from whose it is.
  ASSERT_EQ(ann.get(file).status, 200);

  struct Case {
    std::string method, path;
    json body;
  };
  // Covers reading, changing and also replying: the send names Ann's mail in inReplyToMailId,
  // although the mailbox it would leave from is Bob's. The GET rows have no use for a body and
  // leave it null.
  const std::vector<Case> cases = {
      {"GET", "/mail/threads/" + enc(threadId), nullptr},
      {"GET", "/mail/messages/" + enc(mailId), nullptr},
      {"GET", file, nullptr},
      {"GET", "/mail/threads?folder=inbox&connectionId=" + ann.connectionId, nullptr},
      {"GET", "/mail/outlook/mailbox-folder-tree?connectionId=" + ann.connectionId, nullptr},
      {"POST", "/mail/messages/" + enc(mailId) + "/refetch", json::object()},
      {"POST", "/mail/messages/" + enc(mailId) + "/read", {{"isRead", true}}},
      {"POST", "/mail/messages/" + enc(mailId) + "/labels", {{"add", {"werk"}}, {"remove", json::array()}}},
      {"POST", "/mail/threads/" + enc(threadId) + "/trash", json::object()},
      {"POST", "/mail/send?provider=gmail",
       {{"to", {{{"email", "x@example.nl"}}}}, {"subject", "Re"}, {"inReplyToMailId", mailId}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method + " " + c.path);
    auto r = c.method == "GET" ? bob.get(c.path) : bob.post(c.path, c.body);
    EXPECT_EQ(r.status, 404) << r.body;
    EXPECT_TRUE(r.parsed()["error"].is_string());
  }
  // Nothing of Ann's changed on Bob's behalf.
  EXPECT_TRUE(ann.listed("inbox", threadId));
}

// The reply is checked from each side a client sees: the answer to the send, the thread, the sent
// and inbox lists, the attachment and both event streams.
TEST(MailSend, AReplyJoinsItsThreadAndReachesEveryOpenStream) {
  TestService svc;
  Mailbox box = connected(svc, "sender@example.nl", 6);
  RawConnection one(svc.port()), two(svc.port());
  // Both streams must have said hello before the send, or one of them could miss the event without
  // anything being wrong.
  for (auto* s : {&one, &two}) {
    s->send(streamRequest("?access_token=" + box.token));
    ASSERT_TRUE(s->readUntil("event: hello"));
  }
  // The latest mail must come from someone else, so that this is a reply to another person and its
  // sender can be used as the recipient.
  json thread = firstWith(box.list("inbox"), [](const json& t) { return t["latestFrom"]["email"] != "sender@example.nl"; });
  std::string lastMail = thread["mailIds"].back();
  json body = {{"to", {thread["latestFrom"]}}, {"cc", json::array()}, {"bcc", json::array()},
               {"subject", "Re: " + thread["subject"].get<std::string>()},
               {"bodyHtml", "<p>Dank!</p>"}, {"bodyText", "Dank!"}, {"inReplyToMailId", lastMail},
               {"forwardSourceMailId", nullptr}, {"mode", "reply"}, {"scheduledAt", nullptr},
               {"attachments", {{{"filename", "notitie.txt"}, {"mimeType", "text/plain"},
                                 {"contentBase64", "SGFsbG8="}}}}};
  auto sent = box.post("/mail/send?provider=gmail&connectionId=" + box.connectionId, body);
  ASSERT_EQ(sent.status, 200) << sent.body;
  json mail = sent.parsed();
  EXPECT_EQ(mail["threadId"], thread["id"]);
  EXPECT_EQ(mail["labels"], json({"SENT"}));
  // "SGFsbG8=" is base64 for "Hallo": the size counts the 5 bytes of the file, not the 8
  // characters sent.
  EXPECT_EQ(mail["attachments"][0]["sizeBytes"], 5);

  json after = box.get("/mail/threads/" + enc(thread["id"])).parsed();
  EXPECT_EQ(after["messages"].back()["id"], mail["id"]);
  // The thread as it was listed before the send has exactly one mail less.
  EXPECT_EQ(after["mailIds"].size(), thread["mailIds"].size() + 1);
  EXPECT_EQ(after["userActionType"], "replied");
  // The whole thread now stands in the sent list, on top as the newest, and it keeps its place in
  // the inbox as well.
  EXPECT_EQ(box.list("sent", "&limit=1")[0]["id"], thread["id"]);
  EXPECT_TRUE(box.listed("inbox", thread["id"]));
  auto file = box.get("/mail/messages/" + enc(mail["id"]) + "/attachments/att-1/file");
  EXPECT_EQ(file.body, "Hallo");

  for (auto* s : {&one, &two}) {
    EXPECT_TRUE(s->readUntil("event: mail.new")) << s->received();
    // The event has to carry the id of this very mail, since any new mail would give an event of
    // that name.
    EXPECT_NE(s->received().find(mail["id"].get<std::string>()), std::string::npos);
  }

  struct Bad {
    json body;
    std::string field;
  };
  // The field names the exact spot in the body, with an index counted from 0, so a client can
  // point at the wrong recipient or attachment.
  const std::vector<Bad> bad = {
      {{{"to", json::array()}}, "to"},
      {{{"to", {{{"email", "geen adres"}}}}}, "to[0].email"},
      {{{"to", {{{"email", "a@example.nl"}}}}, {"attachments", {{{"filename", "x"}, {"contentBase64", "%%%"}}}}},
       "attachments[0].contentBase64"},
  };
  for (const auto& b : bad) {
    auto r = box.post("/mail/send?provider=gmail", b.body);
    EXPECT_EQ(r.status, 400) << r.body;
    EXPECT_EQ(r.parsed()["field"], b.field);
  }
}

// One thread goes through all the moves in turn. After each, the lists and the thread itself must
// agree on the folder, and the thread may no longer show up in the folders it could have been left
// in.
TEST(MailMoves, ArchiveTrashSpamAndRestoreMoveTheListing) {
  TestService svc;
  Mailbox box = connected(svc, "moves@example.nl", 6);
  std::string id = box.list("inbox")[0]["id"];
  struct Step {
    std::string action;
    std::string in;
    std::vector<std::string> notIn;
    std::string status;
  };
  // The order counts: each restore brings the thread back to the inbox, where the next move
  // starts. The status after a restore is left empty and not checked, as it goes back to whatever
  // the thread had.
  const std::vector<Step> steps = {
      {"archive", "archive", {"inbox"}, "archived"},
      {"restore", "inbox", {"archive"}, ""},
      {"trash", "trash", {"inbox", "archive"}, "trashed"},
      {"restore", "inbox", {"trash"}, ""},
      {"spam", "spam", {"inbox", "trash"}, "spam"},
      {"restore", "inbox", {"spam"}, ""},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.action);
    ASSERT_EQ(box.post("/mail/threads/" + enc(id) + "/" + s.action).status, 200);
    EXPECT_TRUE(box.listed(s.in, id));
    for (const auto& f : s.notIn) EXPECT_FALSE(box.listed(f, id)) << f;
    json t = box.get("/mail/threads/" + enc(id)).parsed();
    EXPECT_EQ(t["folder"], s.in);
    if (!s.status.empty()) EXPECT_EQ(t["latestStatus"], s.status);
  }
  json read = box.get("/mail/threads/" + enc(id)).parsed();
  std::string last = read["mailIds"].back();
  // isRead must be given: false makes the mail unread again, and a body without it is refused with
  // 400 instead of being taken for either value.
  ASSERT_EQ(box.post("/mail/messages/" + enc(last) + "/read", {{"isRead", false}}).status, 200);
  EXPECT_EQ(box.get("/mail/threads/" + enc(id)).parsed()["latestStatus"], "unread");
  EXPECT_EQ(box.post("/mail/messages/" + enc(last) + "/read", json::object()).status, 400);
}

// Labels are typed freely but stored in one form, and both adding and removing use that form, so
// the same label typed in two ways does not become two.
TEST(MailLabels, AddedLabelsAreNormalisedOnceAndCanBeRemoved) {
  TestService svc;
  Mailbox box = connected(svc, "labels@example.nl", 6);
  std::string mailId = box.list("inbox")[0]["mailIds"].back();
  std::string path = "/mail/messages/" + enc(mailId) + "/labels";
  struct Case {
    std::string typed, stored;
  };
  // Outer spaces and slashes go, letters become lower case (É too), the "!" is dropped, and a run
  // of spaces or tabs becomes one "-". In " Werk / Klant " the spaces on either side of the slash
  // each leave a dash, hence "werk-/-klant".
  const std::vector<Case> cases = {
      {" Werk / Klant ", "werk-/-klant"},
      {"/Privé Zaken/", "privé-zaken"},
      {"ÉTÉ 2025!", "été-2025"},
      {"Reizen\t\tItalië", "reizen-italië"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    auto r = box.post(path, {{"add", {c.typed}}, {"remove", json::array()}});
    ASSERT_EQ(r.status, 200) << r.body;
    json labels = box.get("/mail/messages/" + enc(mailId)).parsed()["labels"];
    EXPECT_NE(std::find(labels.begin(), labels.end(), c.stored), labels.end()) << labels;
  }
  // The category list knows the new label for this mailbox, under its parent.
  json categories = box.get("/categories").parsed()["items"];
  // The id is "cat:" and the stored path. The parent is what stands before the slash, dash
  // included: "cat:werk-".
  json klant = firstWith(categories, [](const json& c) { return c["id"] == "cat:werk-/-klant"; });
  EXPECT_EQ(klant["parentId"], "cat:werk-");
  EXPECT_EQ(klant["bindings"][0]["accountId"], box.connectionId);

  // Removed as it was typed and not as it is stored, so the text has to be normalised here as
  // well.
  ASSERT_EQ(box.post(path, {{"add", json::array()}, {"remove", {"Werk / Klant"}}}).status, 200);
  json labels = box.get("/mail/messages/" + enc(mailId)).parsed()["labels"];
  EXPECT_EQ(std::find(labels.begin(), labels.end(), "werk-/-klant"), labels.end());
  // Of "///" and " " nothing is left after normalising, and "SENT" is the label that sent mail
  // carries itself.
  for (const char* refused : {"///", "SENT", " "})
    EXPECT_EQ(box.post(path, {{"add", {refused}}, {"remove", json::array()}}).status, 400) << refused;

  // A category made by hand gets its path by the same rules as a label.
  auto created = box.post("/categories", {{"path", " Nieuw / Project "}});
  EXPECT_EQ(created.status, 201);
  EXPECT_EQ(created.parsed()["path"], "nieuw-/-project");
}

// Takes three bytes as one number of 24 bits and writes it as four digits of 6 bits. "Hi" gives
// 0x486900, so 18, 6 and 36, which is "SGk" with one "=" for the missing byte. One byte gives two
// digits and two "=", and an empty input gives an empty string.
std::string base64(const std::string& bytes) {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // Without the cast to unsigned char a byte from 0x80 up could be negative and would set all
    // the bits above it.
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 2]);
    out += digits[(v >> 18) & 63];
    out += digits[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? digits[(v >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? digits[v & 63] : '=';
  }
  return out;
}

// The smallest mail these tests send. The subject "Bestanden" is what they later look for to find
// it again in a list.
json plainMail(const std::string& to, const json& attachments = json::array()) {
  return {{"to", {{{"email", to}}}}, {"subject", "Bestanden"}, {"bodyText", "Zie bijlage."},
          {"bodyHtml", "<p>Zie bijlage.</p>"}, {"attachments", attachments}};
}

// Both mailboxes are connected to the same service, so a sent mail has to appear twice: in the
// sender's Sent and as a separate unread copy with the recipient.
TEST(MailSend, FilesArriveByteExactInSentAndInTheConnectedRecipientsMailbox) {
  TestService svc;
  Mailbox from = connected(svc, "afzender@example.nl", 1);
  Mailbox to = connected(svc, "ontvanger@example.nl", 1);
  // Read from the connection and not assumed to be the login address, since the mail has to go to
  // the address of the mailbox.
  std::string address = to.get("/auth/connections").parsed()["items"][0]["email"];
  // Every byte value, and more than an ordinary request may carry.
  std::string bytes;
  // 7 is odd, so 256 bytes in a row take every value once, and i / 256 shifts each block by one so
  // that blocks differ and a swapped one is noticed. The 1,572,864 bytes become 2,097,152
  // characters of base64.
  for (int i = 0; bytes.size() < 1536 * 1024; ++i) bytes.push_back(static_cast<char>((i * 7 + i / 256) & 0xff));
  auto sent = from.post("/mail/send?provider=gmail",
                        plainMail(address, {{{"filename", "data.bin"},
                                             {"mimeType", "application/octet-stream"},
                                             {"contentBase64", base64(bytes)}}}));
  // Prints only the start of the answer, as it could be very long.
  ASSERT_EQ(sent.status, 200) << sent.body.substr(0, 300);
  json mail = sent.parsed();
  EXPECT_EQ(from.get("/mail/messages/" + enc(mail["id"]) + "/attachments/att-1/file").decoded(), bytes);
  EXPECT_EQ(from.list("sent", "&limit=1")[0]["id"], mail["threadId"]);

  // The sample inbox has threads of its own, so the copy is found by its subject.
  json copy = firstWith(to.list("inbox"), [](const json& t) { return t["subject"] == "Bestanden"; });
  json message = to.get("/mail/threads/" + enc(copy["id"])).parsed()["messages"][0];
  EXPECT_EQ(message["from"]["email"], from.get("/auth/connections").parsed()["items"][0]["email"]);
  EXPECT_EQ(message["status"], "unread");
  EXPECT_EQ(to.get("/mail/messages/" + enc(message["id"]) + "/attachments/att-1/file").decoded(), bytes);
  // The sender cannot reach the recipient's copy.
  EXPECT_EQ(from.get("/mail/threads/" + enc(copy["id"])).status, 404);
}

// Next to the status and the field, this checks that the refused mails leave nothing in Sent.
TEST(MailSend, RefusalsSayWhatIsWrongAndStoreNothing) {
  TestService svc;
  Mailbox box = connected(svc, "weiger@example.nl", 1);
  struct Bad {
    json body;
    int status;
    std::string field;
  };
  // One byte more than 25 MiB, counted before base64 makes it a third longer.
  const std::string big(25 * 1024 * 1024 + 1, 'x');
  // In turn: no recipient at all, a file over the limit, a file name of only a space, and a "*",
  // which is no base64 digit. Too large is 413, the others are 400.
  const std::vector<Bad> bad = {
      {{{"subject", "Niemand"}}, 400, "to"},
      {plainMail("a@example.nl", {{{"filename", "groot.bin"}, {"contentBase64", base64(big)}}}), 413,
       "attachments[0].contentBase64"},
      {plainMail("a@example.nl", {{{"filename", " "}, {"contentBase64", "SGFsbG8="}}}), 400,
       "attachments[0].filename"},
      {plainMail("a@example.nl", {{{"filename", "x.txt"}, {"contentBase64", "SGF*bG8="}}}), 400,
       "attachments[0].contentBase64"},
  };
  // Counted before the refusals and compared at the end, because the sample mailbox may have sent
  // mail of its own.
  const auto before = box.list("sent", "&limit=500").size();
  for (const auto& b : bad) {
    auto r = box.post("/mail/send?provider=gmail", b.body);
    EXPECT_EQ(r.status, b.status) << r.body;
    EXPECT_EQ(r.parsed()["field"], b.field);
    EXPECT_FALSE(r.parsed()["error"].get<std::string>().empty());
  }
  EXPECT_EQ(box.list("sent", "&limit=500").size(), before);
}

// With sendFailures at 1 the first send fails and the same mail sent again goes through, as when a
// client retries.
TEST(MailSwitches, SendFailuresFailTheFirstSendsOnly) {
  TestService svc([](Config& c) { c.sendFailures = 1; });
  Mailbox box = connected(svc, "eerst@example.nl", 1);
  auto first = box.post("/mail/send?provider=gmail", plainMail("a@example.nl"));
  EXPECT_EQ(first.status, 503);
  EXPECT_FALSE(first.parsed()["error"].get<std::string>().empty());
  EXPECT_EQ(box.get("/mail/threads?provider=gmail&folder=inbox").status, 200);  // only sends fail
  auto second = box.post("/mail/send?provider=gmail", plainMail("a@example.nl"));
  ASSERT_EQ(second.status, 200) << second.body;
  int sent = 0;
  // The comparison adds 1 for each match. A total of 1 shows that the failed attempt was not
  // stored alongside the successful one.
  for (const auto& t : box.list("sent", "&limit=500")) sent += t["subject"] == "Bestanden";
  EXPECT_EQ(sent, 1);
}

// First an ordinary PDF from the sample mailbox, then a sent file whose name and type are made to
// get out of their headers.
TEST(MailAttachments, FilesComeWithTheirTypeAndASafeDisposition) {
  TestService svc;
  Mailbox box = connected(svc, "files@example.nl", 6);
  // The predicate accepts the first hit; firstWith is used here for its failure when the search
  // finds nothing.
  json thread = firstWith(box.get("/mail/threads/search?q=Factuur%202025-031").parsed(),
                          [](const json&) { return true; });
  json message = box.get("/mail/threads/" + enc(thread["id"])).parsed()["messages"][0];
  std::string file = "/mail/messages/" + enc(message["id"]) + "/attachments/" +
                     enc(message["attachments"][0]["id"]) + "/file";
  auto download = box.get(file);
  ASSERT_EQ(download.status, 200);
  EXPECT_EQ(download.decoded().substr(0, 5), "%PDF-");
  EXPECT_EQ(download.header("content-type"), "application/pdf");
  // rfind with position 0 only tests the start, so more may follow the name in the header. The
  // same is done for "inline;" below.
  EXPECT_EQ(download.header("content-disposition").rfind("attachment; filename=\"Factuur 2025-031.pdf\"", 0), 0u);
  EXPECT_EQ(download.header("x-content-type-options"), "nosniff");
  EXPECT_EQ(static_cast<std::int64_t>(download.decoded().size()), message["attachments"][0]["sizeBytes"]);
  EXPECT_EQ(box.get(file + "?inline=1").header("content-disposition").rfind("inline;", 0), 0u);

  // A name meant to break the header, and a type meant to run in the page, from a sent mail.
  json body = {{"to", {{{"email", "a@example.nl"}}}},
               {"attachments", {{{"filename", "a\"b\r\nSet-Cookie: x.html"}, {"mimeType", "text/html\r\nX: y"},
                                 {"contentBase64", "PGI+PC9iPg=="}}}}};
  json sent = box.post("/mail/send?provider=gmail", body).parsed();
  auto own = box.get("/mail/messages/" + enc(sent["id"]) + "/attachments/att-1/file?inline=1");
  // The given type is HTML with a line break and a second header behind it. The file goes out as
  // plain bytes, also when inline is asked for.
  EXPECT_EQ(own.header("content-type"), "application/octet-stream");
  // As sent (the client library decodes header values).
  auto wire = rawRequest(svc.port(), "GET /api/mail/messages/" + enc(sent["id"]) +
                                         "/attachments/att-1/file HTTP/1.1\r\nHost: localhost\r\n"
                                         "Authorization: Bearer " + box.token + "\r\nConnection: close\r\n\r\n");
  // In the plain name the quote, CR, LF and colon each become "_", so a"b CR LF Set-Cookie: x.html
  // turns into "a_b__Set-Cookie_ x.html". filename* keeps the real name, percent-encoded: %22,
  // %0D%0A, %3A and %20.
  EXPECT_EQ(wire.header("content-disposition"),
            "attachment; filename=\"a_b__Set-Cookie_ x.html\"; filename*=UTF-8''a%22b%0D%0ASet-Cookie%3A%20x.html");
  EXPECT_FALSE(own.hasHeader("set-cookie"));
  EXPECT_NE(own.header("content-security-policy").find("sandbox"), std::string::npos);
  // The mail has one attachment, att-1, so this number does not exist.
  EXPECT_EQ(box.get("/mail/messages/" + enc(sent["id"]) + "/attachments/att-9/file").status, 404);
}

TEST(MailAttachments, ScriptsJsonAndStyleSheetsGoOutAsBytes) {
  TestService svc;
  Mailbox box = connected(svc, "types@example.nl", 0);
  // Left the type as sent, right the type it is served with. "Text/CSS" shows that upper and lower
  // case make no difference, and "application/ld+json" that JSON is also known by its ending. The
  // last three keep their own type.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"text/javascript", "application/octet-stream"},
      {"application/javascript", "application/octet-stream"},
      {"application/x-ecmascript", "application/octet-stream"},
      {"application/json", "application/octet-stream"},
      {"application/ld+json", "application/octet-stream"},
      {"Text/CSS", "application/octet-stream"},
      {"text/plain", "text/plain"},
      {"image/png", "image/png"},
      {"application/pdf", "application/pdf"},
  };
  json attachments = json::array();
  for (const auto& [type, served] : cases)
    attachments.push_back({{"filename", "f"}, {"mimeType", type}, {"contentBase64", "eA=="}});
  json sent = box.post("/mail/send?provider=gmail",
                       {{"to", {{{"email", "a@example.nl"}}}}, {"attachments", attachments}})
                  .parsed();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Attachments are numbered from 1 in the order they were sent, so case 0 is att-1.
    auto file = box.get("/mail/messages/" + enc(sent["id"]) + "/attachments/att-" + std::to_string(i + 1) +
                        "/file?inline=1");
    ASSERT_EQ(file.status, 200) << cases[i].first;
    EXPECT_EQ(file.header("content-type"), cases[i].second) << cases[i].first;
    EXPECT_EQ(file.header("cross-origin-resource-policy"), "same-origin") << cases[i].first;
  }
}

// Plain search looks at the mail; text inside attachments counts only in the deep search, and only
// after it has been extracted.
TEST(MailSearch, FindsWordsAndLeavesOutNegatedOnes) {
  TestService svc;
  Mailbox box = connected(svc, "search@example.nl", 12);
  json all = box.get("/mail/threads/search?q=verbouwing").parsed();
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all[0]["searchSnippetSource"], "subject");
  EXPECT_GE(all[0]["searchHitCount"].get<int>(), 40);
  // The threads with "verbouwing" also contain "schema", so leaving that word out leaves nothing.
  // "-" and "NOT" must do the same.
  EXPECT_TRUE(box.get("/mail/threads/search?q=verbouwing%20-schema").parsed().empty());
  EXPECT_TRUE(box.get("/mail/threads/search?q=verbouwing%20NOT%20schema").parsed().empty());
  // A query of only a space is no error and gives an empty list.
  EXPECT_TRUE(box.get("/mail/threads/search?q=%20").parsed().empty());

  // Attachment text is searched once it has been taken out.
  auto deep = [&] {
    // The same query is asked twice, before and after the extraction, so only the extraction can
    // change the result.
    return box.post("/mail/threads/search/deep", {{"q", "kwartaalcijfers q"}, {"connectionId", box.connectionId}}).parsed();
  };
  EXPECT_TRUE(deep().empty());
  EXPECT_GT(box.post("/mail/attachments/backfill-text", {{"connectionId", box.connectionId}, {"limit", 1000}})
                .parsed()["extracted"].get<int>(), 0);
  json found = deep();
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found[0]["searchSnippetSource"], "attachment");
}

// The record is sent whole with PUT. One wrong value refuses it and is named in the answer; a good
// record comes back from the list.
TEST(Reminders, PutChecksTheRecordAndGetReturnsIt) {
  TestService svc;
  std::string token = svc.registerUser("rem@example.nl");
  Headers headers = {{"Authorization", "Bearer " + token}, {"Content-Type", "application/json"}};
  json good = {{"id", "rem-1"}, {"targetType", "thread"}, {"targetId", "gmail:c:t1"},
               {"returnAt", "2026-03-01T09:00:00Z"}, {"condition", "ifNoReply"}, {"source", "manual"},
               {"createdAt", "2026-02-01T09:00:00.000Z"}, {"cancelledAt", nullptr},
               {"cancelReason", nullptr}, {"autoDraftId", nullptr}, {"reminderText", nullptr},
               {"state", "pending"}};
  struct Case {
    std::string key;
    json value;
  };
  // Each row replaces or adds one key. The id "rem-2" is fine in itself but not the one in the
  // path, 101 is outside the allowed range for confidence, and the states and reasons are fixed
  // words.
  const std::vector<Case> bad = {{"targetId", nullptr},       {"state", "snoozed"},
                                 {"returnAt", "morgen"},      {"id", "rem-2"},
                                 {"confidence", 101},         {"cancelReason", "verveeld"}};
  for (const auto& c : bad) {
    SCOPED_TRACE(c.key);
    // A new copy of the good record each time, so that exactly one thing is wrong with it.
    json body = good;
    body[c.key] = c.value;
    auto r = svc.send("PUT", "/api/reminders/rem-1", body.dump(), headers);
    EXPECT_EQ(r.status, 400) << r.body;
    EXPECT_EQ(r.parsed()["field"], c.key);
  }
  ASSERT_EQ(svc.send("PUT", "/api/reminders/rem-1", good.dump(), headers).status, 200);
  json list = svc.get("/api/reminders", bearer(token)).parsed()["reminders"];
  // Exactly one record: the refused attempts before it have left none behind.
  ASSERT_EQ(list.size(), 1u);
  // Sent without milliseconds and returned with them, so times are brought into one form before
  // they are stored.
  EXPECT_EQ(list[0]["returnAt"], "2026-03-01T09:00:00.000Z");
  // The sender gave no updatedAt; it comes from the clock of the service, and the test reads that
  // same clock.
  EXPECT_EQ(list[0]["updatedAt"], isoTime(svc.clock().nowMs()));
  EXPECT_TRUE(svc.get("/api/reminders", bearer(svc.registerUser("other@example.nl")))
                  .parsed()["reminders"].empty());
}

// Both switches must hit only what they are meant for, so next to each failure there is a request
// that still has to succeed.
TEST(MailSwitches, ThrottlingAndFailuresAnswerAsTheClientExpects) {
  TestService throttled([](Config& c) { c.outlookThrottleSeconds = 7; });
  Mailbox outlook = connected(throttled, "druk@example.nl", 6, "outlook");
  auto r = outlook.get("/mail/threads?provider=outlook&folder=inbox");
  EXPECT_EQ(r.status, 429);
  // The client reads the code and the waiting time from the error text, so the 7 from the
  // configuration must be in it.
  EXPECT_EQ(r.parsed()["error"].get<std::string>().rfind("OUTLOOK_THROTTLED:7:", 0), 0u);
  Mailbox gmail = connected(throttled, "rustig@example.nl", 6, "gmail");
  EXPECT_EQ(gmail.get("/mail/threads?provider=gmail&folder=inbox").status, 200);

  // A rate of 1.0 makes each mail request fail, so the test does not depend on chance. Connecting
  // the mailbox still works.
  TestService failing([](Config& c) { c.mailFailureRate = 1.0; });
  Mailbox box = connected(failing, "stuk@example.nl", 6);
  auto failed = box.get("/mail/threads?folder=inbox");
  EXPECT_EQ(failed.status, 503);
  EXPECT_TRUE(failed.parsed()["error"].is_string());
  EXPECT_EQ(box.get("/auth/connections").status, 200);  // only mail requests fail
}

// The first service sends mail and pings by itself; the second lets the stream open normally and
// then says nothing more, like a connection that has died unnoticed.
TEST(MailSwitches, NewMailArrivesOnATimerAndSilentStreamsHearNothing) {
  TestService svc([](Config& c) {
    c.newMailEvery = std::chrono::milliseconds(100);
    c.pingInterval = std::chrono::milliseconds(50);
  });
  Mailbox box = connected(svc, "timer@example.nl", 3);
  RawConnection stream(svc.port());
  stream.send(streamRequest("?access_token=" + box.token));
  // Nothing is sent by the test, so this event can only come from the timer. It comes again every
  // 100 ms, so opening the stream a little late does no harm.
  ASSERT_TRUE(stream.readUntil("event: mail.new")) << stream.received();
  EXPECT_TRUE(stream.readUntil("event: ping"));
  EXPECT_EQ(box.list("inbox", "&limit=1")[0]["latestStatus"], "unread");

  TestService silent([](Config& c) {
    c.pingInterval = std::chrono::milliseconds(20);
    // Silent from the start, but "hello" still has to arrive, as the client must believe that the
    // stream is open.
    c.streamSilentAfter = std::chrono::milliseconds(0);
  });
  std::string token = silent.registerUser("stil@example.nl");
  RawConnection quiet(silent.port());
  quiet.send(streamRequest("?access_token=" + token));
  ASSERT_TRUE(quiet.readUntil("event: hello"));
  // 150 ms is time for seven pings at 20 ms each, so their absence means something.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  // Stopping the service ends the stream, so readToEnd can finish and the search below covers all
  // that was ever sent.
  silent.service().stop();
  EXPECT_TRUE(quiet.readToEnd());
  EXPECT_EQ(quiet.received().find("event: ping"), std::string::npos) << quiet.received();
}

}  // namespace
}  // namespace tarvel::ls::test
