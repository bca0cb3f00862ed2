// Own mailboxes over IMAP against a real Dovecot: connecting (and every way it can fail without
// storing anything), the password at rest, the sync into the /mail routes, and the change stream
// following what another client does on the server.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "database.hpp"
#include "harness.hpp"
#include "mail_server.hpp"
#include "tarvel/files/mime.hpp"

namespace tarvel::ls::test {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps CRLF line ends and Latin-1 bytes as they are on disk. A file that cannot be
// opened gives an empty string, not an error.
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The shared real-world mail sets: where TARVEL_CORPORA points, or beside the repository.
std::optional<fs::path> corpora() {
  // An unset or empty variable, or one that names no directory, falls through to the path beside
  // the repository.
  if (const char* env = std::getenv("TARVEL_CORPORA"); env && *env && fs::is_directory(env))
    return fs::path(env);
  // From localservice/tests, three steps up lead past localservice and the directory holding it,
  // so "shared" is a sibling of that directory.
  fs::path beside = fs::path(__FILE__).parent_path() / ".." / ".." / ".." / "shared" / "corpora";
  if (fs::is_directory(beside)) return beside;
  // Without a value the sync test simply runs without the real-world messages.
  return std::nullopt;
}

json server(const std::string& security, int port) {
  return {{"host", "127.0.0.1"}, {"port", port}, {"security", security}};
}

// googletest builds a new fixture for each test, so each starts with its own mail server, its own
// service and a registered user without connections. A test usually fills the mailboxes first,
// then connects, then compares what the routes say with what doveadm says about the same folder.
class ImapTest : public ::testing::Test {
 protected:
  ImapTest()
      : svc([](Config& c) { c.imapPlainOnLoopback = true; }), token(svc.registerUser("me@tarvel.test")) {}

  // With no trusted value the trustedCertificate key is left out altogether, so the self-signed
  // certificate of the test server is refused. The SMTP half stays the same whatever is varied for
  // IMAP.
  json connectBody(const std::string& security, int port, const std::string& password,
                   const std::optional<std::string>& trusted = std::nullopt) {
    json body = {{"email", mail.alice().address},
                 {"imap", server(security, port)},
                 {"smtp", server("starttls", mail.submissionPort())},
                 {"password", password}};
    if (trusted) body["trustedCertificate"] = *trusted;
    return body;
  }

  HttpResult connect(const json& body) { return svc.post("/api/auth/imap/connect", body, bearer(token)); }

  json connections() { return svc.get("/api/auth/connections", bearer(token)).parsed()["items"]; }

  // Connects alice over STARTTLS, trusting the test certificate, and waits for the first import.
  std::string connectAndSync() {
    auto res = connect(connectBody("starttls", mail.imapPort(), mail.alice().password,
                                   mail.certificateSha256()));
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a string.
    EXPECT_EQ(res.status, 201) << res.body;
    std::string id = res.parsed()["connectionId"];
    // The import goes on after the 201, so its end is polled: 600 rounds of 50 ms are at least 30
    // seconds. Only the first connection is looked at, so the user should have just this one.
    for (int i = 0; i < 600; ++i) {
      auto items = connections();
      if (!items.empty() && items[0].contains("initialSyncCompletedAt")) return id;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "the first import did not finish";
    return id;
  }

  // Folder and id go into the query as they are, so they must hold no characters that need URL
  // encoding.
  json threads(const std::string& id, const std::string& folder) {
    return svc.get("/api/mail/threads?provider=imap&folder=" + folder + "&connectionId=" + id,
                   bearer(token))
        .parsed();
  }

  // The order of these members matters: token is initialised through svc, so svc has to be
  // constructed first. Destruction runs the other way, so the service is gone before the mail
  // server it talks to is stopped.
  MailServer mail;
  TestService svc;
  std::string token;
};

// Each row breaks one step of connecting, and the code in the answer must name that step. The list
// of connections is read once at the end, so a single stored attempt in the whole test is enough
// to fail it.
TEST_F(ImapTest, FailedLoginsAreExplainedAndStoreNothing) {
  struct Case {
    const char* name;
    json body;
    int status;
    const char* code;
  };
  // The wrong password comes with the right fingerprint, since otherwise the certificate would
  // stop the attempt before the login. The 64 letters "a" have the shape of a SHA-256 in hex but
  // match no certificate here. The last row starts a TLS handshake on the port that speaks plain
  // IMAP first.
  std::vector<Case> cases = {
      {"wrong password", connectBody("tls", mail.imapsPort(), "wrong", mail.certificateSha256()),
       400, "IMAP_AUTH_FAILED"},
      {"nothing listening", connectBody("tls", freePort(), mail.alice().password), 502,
       "IMAP_UNREACHABLE"},
      {"certificate not trusted", connectBody("tls", mail.imapsPort(), mail.alice().password), 400,
       "IMAP_CERTIFICATE"},
      {"another certificate trusted",
       connectBody("starttls", mail.imapPort(), mail.alice().password, std::string(64, 'a')), 400,
       "IMAP_CERTIFICATE"},
      {"TLS asked of a plain port", connectBody("tls", mail.imapPort(), mail.alice().password), 400,
       "IMAP_NO_TLS"},
  };
  for (const auto& c : cases) {
    auto res = connect(c.body);
    EXPECT_EQ(res.status, c.status) << c.name << ": " << res.body;
    EXPECT_EQ(res.parsed()["code"], c.code) << c.name;
    // An error text must not repeat the password that was sent along.
    EXPECT_EQ(res.body.find(mail.alice().password), std::string::npos) << c.name;
  }
  // The certificate failure names exactly the certificate the user may choose to trust.
  auto untrusted = connect(connectBody("tls", mail.imapsPort(), mail.alice().password));
  // This must be equal to the value that connectAndSync sends back as trustedCertificate, so a
  // client can copy the fingerprint from the refusal into its next attempt.
  EXPECT_EQ(untrusted.parsed()["fingerprint"], mail.certificateSha256());
  EXPECT_TRUE(connections().empty());
}

TEST_F(ImapTest, PlainConnectionsOnlyToLoopbackWhenAllowed) {
  // A second service with the default configuration but the same mail server behind it. The same
  // request gives 400 here and 201 on the fixture's service, so only the switch can make the
  // difference.
  TestService strict;
  std::string other = strict.registerUser("strict@tarvel.test");
  auto res = strict.post("/api/auth/imap/connect",
                         connectBody("none", mail.imapPort(), mail.alice().password), bearer(other));
  EXPECT_EQ(res.status, 400);
  EXPECT_EQ(res.parsed()["code"], "IMAP_NO_TLS");
  // A test build may use a plain loopback server.
  EXPECT_EQ(connect(connectBody("none", mail.imapPort(), mail.alice().password)).status, 201);
}

// The password may show up neither in the answer of a route nor in the files of the data
// directory, and deleting the connection must remove its row. The import has to finish first, so
// that the files are searched after the password has been in use.
TEST_F(ImapTest, PasswordIsSealedAtRestAndGoesWithTheConnection) {
  std::string id = connectAndSync();
  auto listed = svc.get("/api/auth/connections", bearer(token));
  EXPECT_EQ(listed.body.find(mail.alice().password), std::string::npos);
  EXPECT_EQ(connections()[0]["provider"], "imap");

  struct stat key {};
  ASSERT_EQ(stat((svc.dataDir() / "mailbox-key").c_str(), &key), 0);
  // The mask drops the file type bits from st_mode; what is left must be read and write for the
  // owner alone.
  EXPECT_EQ(key.st_mode & 0777, 0600u);
  // Reads the raw bytes of what lies directly in the data directory, the database included, so a
  // password in plain text would be found whatever table it sat in.
  for (const auto& entry : fs::directory_iterator(svc.dataDir()))
    EXPECT_EQ(readFile(entry.path()).find(mail.alice().password), std::string::npos) << entry.path();

  ASSERT_EQ(svc.send("DELETE", "/api/auth/connections/by-id/" + id, "", bearer(token)).status, 200);
  // Opens the database file itself, because the routes would not show a row that was left behind.
  Database db(svc.dataDir() / "tarvel.sqlite3");
  db.read([](Database& d) {
    // COUNT(*) gives one row even for an empty table, so a single step is enough before reading
    // column 0.
    auto row = d.prepare("SELECT COUNT(*) FROM imap_accounts");
    row.step();
    EXPECT_EQ(row.integer(0), 0);
  });
}

// The subject is an encoded word: "_" stands for a space and C3 A9 is é in UTF-8, so it reads
// "Offerte café". The base64 part holds 13 bytes, among them a NUL and two bytes above 0x7f, which
// would show any treatment of the file as text.
constexpr const char* kOffer =
    "From: \"Anna de Vries\" <anna@example.test>\r\n"
    "To: Alice <alice@example.test>, bob@example.test\r\n"
    "Subject: =?utf-8?q?Offerte_caf=C3=A9?=\r\n"
    "Message-ID: <offer-1@example.test>\r\n"
    "Date: Tue, 01 Dec 2026 09:00:00 +0100\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"b1\"\r\n"
    "\r\n"
    "--b1\r\n"
    "Content-Type: text/plain; charset=utf-8\r\n"
    "\r\n"
    "Hallo Alice, zie de bijlage.\r\n"
    "--b1\r\n"
    "Content-Type: application/pdf; name=\"offerte.pdf\"\r\n"
    "Content-Disposition: attachment; filename=\"offerte.pdf\"\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "JVBERi0xLjQKAAH/gA==\r\n"
    "--b1--\r\n";

// Its subject differs from the offer's, so only In-Reply-To and References tie the two together.
// The date is an hour later, which makes it the second message of the thread.
constexpr const char* kReply =
    "From: Alice <alice@example.test>\r\n"
    "To: anna@example.test\r\n"
    "Subject: Re: Offerte\r\n"
    "Message-ID: <reply-1@example.test>\r\n"
    "In-Reply-To: <offer-1@example.test>\r\n"
    "References: <offer-1@example.test>\r\n"
    "Date: Tue, 01 Dec 2026 10:00:00 +0100\r\n"
    "\r\n"
    "Dank je, ik kijk ernaar.\r\n";

// A header in raw Latin-1, as older mail programs write it.
const std::string kLatin1 =
    "From: Jos\xe9 <jose@example.test>\r\n"
    "To: alice@example.test\r\n"
    "Subject: Caf\xe9 morgen\r\n"
    "Message-ID: <latin-1@example.test>\r\n"
    "Content-Type: text/plain; charset=iso-8859-1\r\n"
    "\r\n"
    "Tot morgen in het caf\xe9.\r\n";

// All mail is in place before the connection is made, so what the routes show has come in through
// the first import.
TEST_F(ImapTest, SyncFillsTheMailRoutes) {
  mail.append(mail.alice().address, "INBOX", kOffer);
  mail.append(mail.alice().address, "Sent", kReply);
  mail.append(mail.alice().address, "Archive", kLatin1);
  // Real-world mail: each message's subject as the engine reads the file itself.
  std::multiset<std::string> corpusSubjects;
  auto sets = corpora();
  // A default-constructed directory_iterator is the end iterator, so without the corpora the loop
  // body never runs.
  for (const auto& entry : sets ? fs::directory_iterator(*sets / "mime-rfc-examples")
                                : fs::directory_iterator()) {
    if (entry.path().extension() != ".eml") continue;
    std::string raw = readFile(entry.path());
    mail.append(mail.alice().address, "INBOX", raw);
    // The view only points into raw, which lives until the end of this round.
    auto eml = files::readEml(files::ByteView(reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size()));
    // Has to stop the test here, as value() below needs a result that was read without error.
    ASSERT_TRUE(eml.ok()) << entry.path();
    corpusSubjects.insert(eml.value().subject);
  }
  std::string id = connectAndSync();

  json inbox = threads(id, "inbox");
  std::multiset<std::string> subjects;
  json offer;
  for (const auto& t : inbox) {
    subjects.insert(t["subject"].get<std::string>());
    if (t["subject"] == "Offerte café") offer = t;
  }
  // The inbox also holds the offer, so each corpus subject is looked up and the lists are not
  // compared as a whole.
  for (const auto& s : corpusSubjects) EXPECT_TRUE(subjects.count(s)) << s;
  // offer is still null when no thread had the subject, and the lines below need its id.
  ASSERT_TRUE(offer.is_object()) << inbox.dump();

  // The reply in Sent joins the offer's thread through its references.
  auto thread = svc.get("/api/mail/threads/" + urlEncode(offer["id"]), bearer(token)).parsed();
  ASSERT_EQ(thread["messages"].size(), 2u) << thread.dump();
  json first = thread["messages"][0];
  EXPECT_EQ(first["from"]["email"], "anna@example.test");
  EXPECT_EQ(first["from"]["name"], "Anna de Vries");
  EXPECT_EQ(first["to"].size(), 2u);
  EXPECT_EQ(first["bodyText"], "Hallo Alice, zie de bijlage.");
  // The offer was saved without the \Seen flag.
  EXPECT_EQ(first["status"], "unread");
  // The label comes from the folder the reply lies in, as the message itself says nothing of the
  // kind.
  EXPECT_NE(std::find(thread["messages"][1]["labels"].begin(), thread["messages"][1]["labels"].end(), "SENT"),
            thread["messages"][1]["labels"].end());
  ASSERT_EQ(first["attachments"].size(), 1u);
  auto file = svc.get("/api/mail/messages/" + urlEncode(first["id"]) + "/attachments/" +
                          first["attachments"][0]["id"].get<std::string>() + "/file",
                      bearer(token));
  EXPECT_EQ(file.status, 200);
  // The length is given because the text holds a NUL: without it the string would end after the 9
  // bytes of "%PDF-1.4\n" instead of having 13.
  EXPECT_EQ(file.body, std::string("%PDF-1.4\n\0\1\xff\x80", 13));

  json archive = threads(id, "archive");
  ASSERT_EQ(archive.size(), 1u);
  // The header holds the bare byte E9 without an encoded word; the route must still give é in
  // UTF-8. The sender's name below takes the same path.
  EXPECT_EQ(archive[0]["subject"], "Café morgen");
  EXPECT_EQ(archive[0]["latestFrom"]["name"], "José");
  EXPECT_EQ(threads(id, "sent").size(), 1u);
}

// Each change is made with doveadm, past the service, and its event is awaited before the next one
// is made. That way an event can be tied to the change that caused it.
TEST_F(ImapTest, ChangesOnTheServerReachTheChangeStream) {
  mail.append(mail.alice().address, "INBOX", kOffer);
  std::string id = connectAndSync();
  // The stream opens after the first import, and "hello" is awaited before anything is delivered,
  // so the stream is listening when the first change happens.
  RawConnection stream(svc.port());
  ASSERT_TRUE(stream.send(streamRequest("?access_token=" + token)));
  ASSERT_TRUE(stream.readUntil("event: hello"));

  // Another client delivers, reads and files mail while the service watches.
  mail.append(mail.alice().address, "INBOX", kLatin1);
  ASSERT_TRUE(stream.readUntil("event: mail.new")) << stream.received();
  mail.doveadm(mail.alice().address, {"flags add", "\\Seen", "mailbox", "INBOX", "header",
                                      "Message-ID", "offer-1@example.test"});
  ASSERT_TRUE(stream.readUntil("event: mail.changed")) << stream.received();
  mail.doveadm(mail.alice().address, {"move", "Archive", "mailbox", "INBOX", "header", "Message-ID",
                                      "latin-1@example.test"});
  // One mail.changed already came from the \Seen flag, so the move has to show up as a second one.
  ASSERT_TRUE(stream.readUntil("event: mail.changed", 2)) << stream.received();

  // The lists agree with the server.
  json inbox = threads(id, "inbox");
  // Two messages went into INBOX and the Latin-1 one was moved out, so only the offer is left, now
  // read.
  ASSERT_EQ(inbox.size(), 1u) << inbox.dump();
  EXPECT_EQ(inbox[0]["latestStatus"], "read");
  json archive = threads(id, "archive");
  ASSERT_EQ(archive.size(), 1u);
  EXPECT_EQ(archive[0]["subject"], "Café morgen");
}

// Read marks, labels and moves reach the server, and asking twice changes nothing more.
TEST_F(ImapTest, ActionsGoToTheServer) {
  mail.append(mail.alice().address, "INBOX", kOffer);
  std::string id = connectAndSync();
  // at() throws on an empty list, which fails the test here instead of going on with a null
  // thread.
  json thread = threads(id, "inbox").at(0);
  std::string threadPath = "/api/mail/threads/" + urlEncode(thread["id"]);
  std::string messagePath = "/api/mail/messages/" + urlEncode(thread["mailIds"][0]);

  ASSERT_EQ(svc.post(messagePath + "/read", {{"isRead", true}}, bearer(token)).status, 200);
  ASSERT_EQ(svc.post(messagePath + "/labels", {{"add", {"Klant"}}}, bearer(token)).status, 200);
  // "1" is the UID; the label typed as "Klant" is kept on the server as the lower-case keyword
  // "klant".
  EXPECT_EQ(mail.listing(mail.alice().address, "INBOX"), std::vector<std::string>{"1 \\Seen klant"});

  // The second round must answer 200 as well and leave the message alone. A second copy or move
  // into Archive would show below as another line or a UID above 1.
  for (int twice = 0; twice < 2; ++twice)
    ASSERT_EQ(svc.post(threadPath + "/archive", json::object(), bearer(token)).status, 200);
  EXPECT_TRUE(mail.listing(mail.alice().address, "INBOX").empty());
  EXPECT_EQ(mail.listing(mail.alice().address, "Archive"), std::vector<std::string>{"1 \\Seen klant"});

  ASSERT_EQ(svc.post(threadPath + "/restore", json::object(), bearer(token)).status, 200);
  // Only the number of messages is compared, since a message that is moved back gets a new UID in
  // INBOX.
  EXPECT_EQ(mail.listing(mail.alice().address, "INBOX").size(), 1u);
  EXPECT_TRUE(mail.listing(mail.alice().address, "Archive").empty());
}

// A sent mail arrives in the recipient's mailbox and is filed in Sent; a refused recipient fails
// the send with the server's reason.
TEST_F(ImapTest, SendSubmitsAndFilesInSent) {
  std::string id = connectAndSync();
  std::string path = "/api/mail/send?provider=imap&connectionId=" + id;
  // The extra pair of braces around the recipient makes "to" a list with one object; the
  // attachments are built the same way.
  json mailBody = {{"to", {{{"email", mail.bob().address}, {"name", "Bob"}}}},
                   {"subject", "Planning vrijdag"},
                   {"bodyText", "Zie bijlage."},
                   {"attachments",
                    {{{"filename", "planning.txt"}, {"mimeType", "text/plain"}, {"contentBase64", "aGFsbG8="}}}}};
  auto sent = svc.post(path, mailBody, bearer(token));
  ASSERT_EQ(sent.status, 200) << sent.body;
  EXPECT_EQ(sent.parsed()["subject"], "Planning vrijdag");
  EXPECT_EQ(mail.listing(mail.bob().address, "INBOX").size(), 1u);
  EXPECT_EQ(mail.listing(mail.alice().address, "Sent").size(), 1u);
  // Read from Bob's own mailbox, so this is the message as it was delivered and not the sender's
  // copy. The attachment must still be there as the same base64 text.
  std::string delivered = mail.doveadm(mail.bob().address, {"fetch", "text", "mailbox", "INBOX"});
  EXPECT_NE(delivered.find("Planning vrijdag"), std::string::npos);
  EXPECT_NE(delivered.find("aGFsbG8="), std::string::npos);

  // No mailbox has this address. The 550 of the SMTP server must come through in the error, and
  // Sent must stay at one message, as a refused mail is not filed.
  mailBody["to"] = {{{"email", "nobody@example.test"}}};
  auto refused = svc.post(path, mailBody, bearer(token));
  EXPECT_EQ(refused.status, 502);
  EXPECT_NE(refused.parsed()["error"].get<std::string>().find("550"), std::string::npos) << refused.body;
  EXPECT_EQ(mail.listing(mail.alice().address, "Sent").size(), 1u);
}

// A folder the server renumbered (a new UIDVALIDITY) is imported again: nothing stale stays.
TEST_F(ImapTest, RenumberedFolderIsImportedAgain) {
  mail.append(mail.alice().address, "Archive", kOffer);
  std::string id = connectAndSync();
  ASSERT_EQ(threads(id, "archive").size(), 1u);

  // The new folder starts counting again, so the Latin-1 mail can get the UID the offer had. Only
  // the changed UIDVALIDITY tells that it is another message.
  mail.doveadm(mail.alice().address, {"mailbox delete", "Archive"});
  mail.doveadm(mail.alice().address, {"mailbox create", "Archive"});
  mail.append(mail.alice().address, "Archive", kLatin1);
  // 202 only says that the sync was accepted, hence the polling below: 200 rounds of 50 ms, at
  // least 10 seconds.
  ASSERT_EQ(svc.post("/api/auth/imap/connections/" + id + "/sync", json::object(), bearer(token)).status, 202);
  json archive;
  for (int i = 0; i < 200; ++i) {
    archive = threads(id, "archive");
    // The size alone proves nothing, as the folder had one thread before too; the subject shows
    // that it is the new one.
    if (archive.size() == 1 && archive[0]["subject"] == "Café morgen") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_EQ(archive.size(), 1u) << archive.dump();
  EXPECT_EQ(archive[0]["subject"], "Café morgen");
}

}  // namespace
}  // namespace tarvel::ls::test
