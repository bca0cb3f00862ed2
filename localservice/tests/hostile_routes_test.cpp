// The routes under hostile use: claiming another person's mailbox address, searches and assistant
// calls that would hold everyone up or spend without limit, streams that outlive their session,
// markers passed off as labels, hidden characters and unbounded storage. Each row attacks a fresh
// service, which must still answer and stay within its memory bound.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <regex>
#include <thread>

#include "event_hub.hpp"
#include "harness.hpp"

namespace tarvel::ls::test {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// Drives a live service over HTTP through a table of attacks, each with a name, an attack body
// and, where needed, a hook that changes the Config. Two file-level fixtures show the rows what
// the replies don't: console gathers the lines the service prints, and provider points at a local
// HTTP server that records model calls. Both keep their contents from row to row, so a row looks
// for the newest line or first resets what it counts. The provider pointer must be set before a
// row that uses it runs, which the test at the end sees to. The budget is 128 MiB, counted in KiB.
constexpr long kMemoryBudgetKb = 128 * 1024;

// What the service tells the person running it; the codes that prove addresses appear here.
struct Console {
  std::mutex mutex;
  std::vector<std::string> lines;

  // The hook it returns, and the console callback that hook installs, keep a pointer to this
  // Console, so the Console must outlive the service. The extra hook runs last and can therefore
  // override what was set here.
  std::function<void(Config&)> into(std::function<void(Config&)> more = {}) {
    return [this, more](Config& c) {
      c.console = [this](const std::string& line) {
        std::lock_guard lock(mutex);
        lines.push_back(line);
      };
      if (more) more(c);
    };
  }
  // The last code shown for the address ("" when none).
  std::string codeFor(const std::string& address) {
    // The service may write lines from its own threads while a row reads, so reader and writer
    // take the same mutex.
    std::lock_guard lock(mutex);
    std::smatch match;
    // The match is case-sensitive, so the address must be spelled as it was typed in the form.
    // Exactly six digits must stand between the colon and the next space.
    const std::regex code("Code om " + address + " te koppelen aan .*: ([0-9]{6}) ");
    // Lines are never cleared and an address can get several codes, so the search runs from the
    // newest line back.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
      if (std::regex_search(*it, match, code)) return match[1].str();
    }
    return {};
  }
};

// Fetches a new start form and takes the state out of its HTML. submitStart needs that state, so
// every new attempt begins here, while a follow-up uses the state from the page it just got.
std::string startState(TestService& svc, const std::string& token) {
  return formState(svc.get("/api/auth/gmail/start?months=0", bearer(token)).body);
}

json connections(TestService& svc, const std::string& token) {
  return svc.get("/api/auth/connections", bearer(token)).parsed()["items"];
}

// Opens a second connection to the database file of the running service, to create situations the
// routes don't offer. A failed ASSERT leaves only this function; the calling row goes on.
void runSql(TestService& svc, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((svc.dataDir() / "tarvel.sqlite3").c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

json mailTo(const std::string& to, const std::string& subject) {
  // The three nested braces after "to" make an array holding one object, which lets rows reach the
  // recipient as mail["to"][0].
  return {{"to", {{{"email", to}}}}, {"subject", subject}, {"bodyText", "Vertrouwelijk."},
          {"bodyHtml", "<p>Vertrouwelijk.</p>"}};
}

HttpResult send(TestService& svc, const std::string& token, const json& mail) {
  return svc.post("/api/mail/send?provider=gmail", mail, bearer(token));
}

// Searches as the token's owner, so it tells whether the mail reached that user's mailbox. A
// search that doesn't answer 200 counts as not found.
bool hasSubject(TestService& svc, const std::string& token, const std::string& subject) {
  auto found = svc.get("/api/mail/threads/search?q=" + urlEncode("subject:" + subject), bearer(token));
  return found.status == 200 && !found.parsed().empty();
}

std::int64_t userIdOf(TestService& svc, const std::string& token) {
  // The API gives the id as a string, while the event hub takes a number.
  return std::stoll(svc.get("/api/users/me", bearer(token)).parsed()["user"]["id"].get<std::string>());
}

// A local stand-in for an outside model provider, counting the calls it is asked at once.
struct FakeProvider {
  // The server handles requests on several threads, so the bodies are guarded by the mutex and the
  // counters are atomic. The delay is neither, and has to be set before calls come in.
  httplib::Server server;
  std::thread thread;
  int port = 0;
  std::mutex mutex;
  std::vector<json> bodies;
  std::atomic<int> running{0}, mostAtOnce{0};
  std::chrono::milliseconds delay{0};

  FakeProvider() {
    server.Post("/v1/messages", [this](const httplib::Request& req, httplib::Response& res) {
      int now = ++running;
      int seen = mostAtOnce;
      // Raises the maximum without a lock. A failed exchange reloads seen: with now = 2 and seen =
      // 1 it writes 2, but if another thread stored 3 first, seen becomes 3 and the loop ends
      // without lowering it.
      while (now > seen && !mostAtOnce.compare_exchange_weak(seen, now)) {
      }
      // Sleeping while the call still counts as running makes simultaneous calls overlap, so that
      // mostAtOnce can show them.
      std::this_thread::sleep_for(delay);
      {
        std::lock_guard lock(mutex);
        bodies.push_back(json::parse(req.body));
      }
      --running;
      res.set_content(R"({"content":[{"type":"text","text":"ok"}]})", "application/json");
    });
    // The system picks a free port, so the address is known only after binding. The constructor
    // then waits until the server runs, so that neither a first call nor stop() can come too
    // early.
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(5ms);
  }
  ~FakeProvider() {
    // stop() makes listen_after_bind return, which lets the join finish. Destroying a thread that
    // is still joinable would end the whole program.
    server.stop();
    thread.join();
  }
  std::function<void(Config&)> configure(std::function<void(ai::Settings&)> more = {}) {
    // Points the service at this server and then applies the row's own settings, which can
    // therefore replace the address and key too.
    return [this, more](Config& c) {
      c.ai.providerUrl = "http://127.0.0.1:" + std::to_string(port) + "/v1/messages";
      c.ai.providerKey = "sleutel";
      if (more) more(c.ai);
    };
  }
};

json modelRequest() {
  // Asks for far more than a row grants: another model, 100000 tokens, tools, foreign metadata and
  // streaming. The rows compare this with what arrives at the fake provider.
  return {{"model", "het-duurste-model"},
          {"max_tokens", 100000},
          {"system", "Vat samen."},
          {"messages", json::array({{{"role", "user"}, {"content", "Subject: X\n\n[1] An (1 mrt)"}}})},
          {"kind", "summary"},
          {"temperature", 0.2},
          {"tools", json::array({{{"name", "web_search"}}})},
          {"metadata", {{"user_id", "iemand-anders"}}},
          {"stream", true}};
}

// Rows share fixtures that outlive the service of their row.
Console console;
// Null until the test sets it. Hooks that need it are written as lambdas, so it is read when a row
// starts and not while the table is being built.
FakeProvider* provider = nullptr;

const std::vector<HostileRow>& rows() {
  static const std::vector<HostileRow> table = {
      {"nobody connects another account's address without its code",
       [](TestService& svc) {
         std::string ann = svc.registerUser("ann@example.nl");
         std::string mal = svc.registerUser("mal@example.nl");
         std::string bob = svc.registerUser("bob@example.nl");
         svc.connectMailbox(ann, "gmail", 0);
         svc.connectMailbox(bob, "gmail", 0);

         // Mal types Ann's address: a code is asked for, nothing is connected.
         auto ask = submitStart(svc, "gmail", startState(svc, mal), "&email=ANN%40example.nl");
         EXPECT_EQ(ask.status, 200);
         EXPECT_NE(ask.body.find("name=\"code\""), std::string::npos) << ask.body;
         EXPECT_FALSE(console.codeFor("ANN@example.nl").empty());
         // Guessing uses up the code; after that even the right one is no good.
         std::string state = formState(ask.body);
         // Saved before the guessing starts, so that the same code can be tried again once it is
         // used up.
         std::string right = console.codeFor("ANN@example.nl");
         for (int i = 0; i < 5; ++i) {
           // Picks a guess that is sure to be wrong: 000000, or 111111 should the real code happen
           // to be 000000.
           auto wrong = submitStart(svc, "gmail", state, "&email=ANN%40example.nl&code=" +
                                                             std::string(right == "000000" ? "111111" : "000000"));
           EXPECT_EQ(wrong.status, 400);
           // Each refusal returns a new form, and the next guess has to carry the state of that
           // form.
           state = formState(wrong.body);
         }
         auto late = submitStart(svc, "gmail", state, "&email=ANN%40example.nl&code=" + right);
         EXPECT_EQ(late.status, 400);
         // The wrong guesses were answered 400 as well, so only the text shows that the code
         // itself is no longer valid.
         EXPECT_NE(late.body.find("verlopen of te vaak fout"), std::string::npos);
         EXPECT_TRUE(connections(svc, mal).empty());
         // New codes are limited as well, so guessing cannot start over without end.
         int status = 200;
         for (int i = 0; i < 4 && status == 200; ++i)
           status = submitStart(svc, "gmail", startState(svc, mal), "&email=ANN%40example.nl").status;
         EXPECT_EQ(status, 429);

         // Mail for Ann reaches only the mailbox whose owner holds the address.
         ASSERT_EQ(send(svc, bob, mailTo("ann@example.nl", "Geheim1")).status, 200);
         EXPECT_TRUE(hasSubject(svc, ann, "Geheim1"));
         // A claim made before addresses were proven receives nothing either.
         runSql(svc, "UPDATE connections SET address_proven = 0 WHERE email = 'bob@example.nl'");
         // Mal needs a connection row before the next statement can rewrite its address to Bob's.
         // Going through SQL skips the code the form would ask for.
         svc.connectMailbox(mal, "gmail", 0);
         runSql(svc, "UPDATE connections SET email = 'bob@example.nl', address_proven = 0 "
                     "WHERE user_id = (SELECT id FROM users WHERE email = 'mal@example.nl')");
         ASSERT_EQ(send(svc, ann, mailTo("bob@example.nl", "Geheim2")).status, 200);
         EXPECT_FALSE(hasSubject(svc, mal, "Geheim2"));
       },
       console.into()},
      {"an address proven with its code connects and receives mail",
       [](TestService& svc) {
         std::string ann = svc.registerUser("ann@example.nl");
         std::string bob = svc.registerUser("bob@example.nl");
         svc.connectMailbox(bob, "gmail", 0);
         auto ask = submitStart(svc, "gmail", startState(svc, ann), "&email=ann%40werk.nl");
         ASSERT_EQ(ask.status, 200);
         std::string code = console.codeFor("ann@werk.nl");
         // codeFor gives an empty string when no line matches, and the row would then submit no
         // code at all.
         ASSERT_EQ(code.size(), 6u);
         auto done = submitStart(svc, "gmail", formState(ask.body), "&email=ann%40werk.nl&code=" + code);
         // A redirect means the connection was made; a 200 would be the form asking for a code
         // again.
         ASSERT_EQ(done.status, 303) << done.body;
         EXPECT_EQ(connections(svc, ann)[0]["email"], "ann@werk.nl");
         ASSERT_EQ(send(svc, bob, mailTo("ann@werk.nl", "Werkpost")).status, 200);
         EXPECT_TRUE(hasSubject(svc, ann, "Werkpost"));
         // Proven once: connecting it again (another provider) needs no new code.
         auto again = submitStart(svc, "gmail", startState(svc, ann), "&email=ann%40werk.nl");
         EXPECT_EQ(again.status, 303);
       },
       console.into()},
      {"the test switch lets any address connect",
       [](TestService& svc) {
         std::string mal = svc.registerUser("mal@example.nl");
         // The first submit is redirected at once, where the rows above got a form asking for a
         // code.
         EXPECT_EQ(submitStart(svc, "gmail", startState(svc, mal), "&email=ann%40example.nl").status, 303);
       },
       [](Config& c) { c.connectAnyAddress = true; }},
      {"searches too broad to run are refused with the field named",
       [](TestService& svc) {
         std::string token = svc.registerUser("zoek@example.nl");
         svc.connectMailbox(token, "gmail", 1);
         // Each query breaks one limit: nine alternatives ("a" and w0 to w7), 33 terms, or 501
         // characters. The next row's query has eight alternatives and must get past this check.
         std::string alternatives = "a";
         for (int i = 0; i < 8; ++i) alternatives += " OR w" + std::to_string(i);
         std::string terms;
         for (int i = 0; i < 33; ++i) terms += "w" + std::to_string(i) + " ";
         for (const std::string& q : {alternatives, terms, std::string(501, 'x')}) {
           SCOPED_TRACE(q.substr(0, 40));
           auto res = svc.get("/api/mail/threads/search?q=" + urlEncode(q), bearer(token));
           EXPECT_EQ(res.status, 400);
           EXPECT_EQ(res.parsed()["field"], "q");
         }
         EXPECT_EQ(svc.get("/api/mail/threads/search?q=" + urlEncode("a OR b OR c"), bearer(token))
                       .status,
                   200);
       }},
      {"a search past its deadline stops and holds nobody else up",
       [](TestService& svc) {
         std::string token = svc.registerUser("traag@example.nl");
         std::string other = svc.registerUser("ander@example.nl");
         svc.connectMailbox(token, "gmail", 24);
         // Broad but still allowed: eight alternatives, seven of them with an excluded word, 15
         // terms in all. A query refused with 400 would never reach the deadline.
         std::string q = "a";
         for (int i = 0; i < 7; ++i) q += " OR e" + std::to_string(i) + " -x" + std::to_string(i);
         std::atomic<bool> done = false;
         std::atomic<int> timedOut = 0;
         // Keeps one search after another going while the main thread measures. A deadline of 0 ms
         // makes a search run out of time without needing a huge mailbox.
         std::thread searcher([&] {
           while (!done) {
             auto res = svc.get("/api/mail/threads/search?q=" + urlEncode(q), bearer(token));
             if (res.status == 503 && res.parsed()["code"] == "SEARCH_TIMEOUT") ++timedOut;
           }
         });
         std::vector<long> times;
         for (int i = 0; i < 10; ++i) {
           auto start = SteadyClock::now();
           // An EXPECT, because leaving the row here would destroy the searcher thread before it
           // is joined and end the program.
           EXPECT_EQ(svc.get("/api/users/me", bearer(other)).status, 200);
           times.push_back(static_cast<long>(
               std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start).count()));
           std::this_thread::sleep_for(20ms);
         }
         // Must come before the join, since the searcher loops until it sees this flag.
         done = true;
         searcher.join();
         EXPECT_GT(timedOut.load(), 0);
         std::sort(times.begin(), times.end());
         // The protection under test: a session check never waits for a search.
         EXPECT_LT(times[times.size() / 2], 100);
       },
       [](Config& c) { c.searchDeadline = 0ms; }},
      {"the provider is asked only what the operator allows",
       [](TestService& svc) {
         std::string token = svc.registerUser("ai@example.nl");
         auto res = svc.post("/api/ai/messages", modelRequest(), bearer(token));
         ASSERT_EQ(res.status, 200) << res.body;
         std::lock_guard lock(provider->mutex);
         // An ASSERT, because the next line takes the first element. The count also shows that one
         // request led to one provider call.
         ASSERT_EQ(provider->bodies.size(), 1u);
         const json& asked = provider->bodies[0];
         EXPECT_EQ(asked["model"], "het-gekozen-model");
         // The request asked for 100000 tokens and the hook sets 500, so the operator's limit
         // replaces the larger wish.
         EXPECT_EQ(asked["max_tokens"], 500);
         for (const char* refused : {"tools", "metadata", "stream", "kind"})
           EXPECT_FALSE(asked.contains(refused)) << refused;
         EXPECT_EQ(asked["messages"][0]["content"], "Subject: X\n\n[1] An (1 mrt)");
       },
       [](Config& c) {
         // Earlier calls would otherwise remain in the list, and the row expects exactly one.
         provider->bodies.clear();
         provider->configure([](ai::Settings& s) {
           s.model = "het-gekozen-model";
           s.maxTokens = 500;
         })(c);
       }},
      {"each user has a rate and a daily budget for the provider",
       [](TestService& svc) {
         std::string ann = svc.registerUser("ann@example.nl");
         std::string bob = svc.registerUser("bob@example.nl");
         auto ask = [&](const std::string& token) {
           return svc.post("/api/ai/messages", modelRequest(), bearer(token));
         };
         EXPECT_EQ(ask(ann).status, 200);
         EXPECT_EQ(ask(ann).status, 200);
         // The third call within a minute goes over the rate of two. It must not cost budget: 2000
         // of the 3000 tokens are spent, and the first call after the wait still has to fit.
         auto fast = ask(ann);
         EXPECT_EQ(fast.status, 429);
         EXPECT_EQ(fast.parsed()["code"], "AI_RATE_LIMITED");
         EXPECT_FALSE(fast.header("Retry-After").empty());
         // Others are not held back by Ann.
         EXPECT_EQ(ask(bob).status, 200);
         // A minute on, the rate allows more, but the day's budget (3 × 1000 tokens) is spent.
         svc.clock().advance(61'000);
         EXPECT_EQ(ask(ann).status, 200);
         // This is only the second call of the new minute, so the rate would allow it. With 3 ×
         // 1000 tokens spent a fourth thousand doesn't fit, and the code must name the budget and
         // not the rate.
         auto spent = ask(ann);
         EXPECT_EQ(spent.status, 429);
         EXPECT_EQ(spent.parsed()["code"], "AI_BUDGET_EXCEEDED");
         // The next day it starts afresh.
         svc.clock().advance(24LL * 3600 * 1000);
         EXPECT_EQ(ask(ann).status, 200);
       },
       [](Config& c) {
         provider->configure([](ai::Settings& s) {
           s.maxTokens = 1000;
           s.requestsPerMinute = 2;
           s.dailyTokens = 3000;
         })(c);
       }},
      {"at most two provider calls run at once",
       [](TestService& svc) {
         std::string token = svc.registerUser("druk@example.nl");
         // Each thread writes its own element and the vector doesn't grow, so no lock is needed.
         // The index is captured by value because the loop changes it.
         std::vector<int> statuses(5);
         std::vector<std::thread> threads;
         for (size_t i = 0; i < statuses.size(); ++i) {
           threads.emplace_back([&, i] {
             statuses[i] = svc.post("/api/ai/messages", modelRequest(), bearer(token)).status;
           });
         }
         for (auto& t : threads) t.join();
         EXPECT_LE(provider->mostAtOnce.load(), 2);
         EXPECT_GE(std::count(statuses.begin(), statuses.end(), 200), 2);
         // How many calls succeed depends on when the threads start, so the row accepts a mix. A
         // 429 is not accepted: the default rate, which the hook leaves alone, must let all five
         // through.
         for (int status : statuses) EXPECT_TRUE(status == 200 || status == 503) << status;
       },
       [](Config& c) {
         provider->mostAtOnce = 0;
         // A call takes 300 ms and a waiting one gives up after 100 ms, so calls arriving together
         // with two running ones get 503. The delay stays set for rows placed after this one.
         provider->delay = 300ms;
         provider->configure([](ai::Settings& s) { s.turnWait = 100ms; })(c);
       }},
      {"change streams end with their session",
       [](TestService& svc) {
         std::string first = svc.registerUser("ann@example.nl", "eerste-123");
         std::string second =
             svc.post("/api/users/login", {{"email", "ann@example.nl"}, {"password", "eerste-123"}})
                 .parsed()["token"];
         std::string third =
             svc.post("/api/users/login", {{"email", "ann@example.nl"}, {"password", "eerste-123"}})
                 .parsed()["token"];
         auto open = [&](const std::string& token) {
           auto stream = std::make_unique<RawConnection>(svc.port());
           stream->send(streamRequest("?access_token=" + token));
           // Waiting for the first event makes sure the service has the stream open; otherwise the
           // sign-out could come before there was anything to end.
           EXPECT_TRUE(stream->readUntil("event: hello"));
           return stream;
         };
         auto a = open(first), b = open(second), c = open(third);
         // Signing out ends that session's stream only.
         ASSERT_EQ(svc.post("/api/users/logout", json::object(), bearer(second)).status, 200);
         EXPECT_TRUE(b->readToEnd());
         // A new password ends the other sessions' streams; the caller's stays.
         ASSERT_EQ(svc.post("/api/users/set-password",
                            {{"password", "tweede-123"}, {"currentPassword", "eerste-123"}},
                            bearer(first))
                       .status,
                   200);
         EXPECT_TRUE(c->readToEnd());
         const std::int64_t id = userIdOf(svc, first);
         // Only the caller's own stream is left. This is checked before the next step ends that
         // one as well.
         EXPECT_EQ(svc.service().events().openStreams(id), 1u);
         // A removed account's streams all end.
         svc.service().events().endUserStreams(id);
         EXPECT_TRUE(a->readToEnd());
         // These five bytes are the last, empty chunk of a chunked reply. They show that the
         // stream was finished properly and not cut off.
         EXPECT_EQ(a->received().substr(a->received().size() - 5), "0\r\n\r\n");
       }},
      {"markers are refused as labels however they are typed",
       [](TestService& svc) {
         std::string token = svc.registerUser("label@example.nl");
         svc.connectMailbox(token, "gmail", 1);
         auto threads = svc.get("/api/mail/threads?provider=gmail&folder=inbox", bearer(token)).parsed();
         ASSERT_FALSE(threads.empty());
         std::string path = "/api/mail/messages/" +
                            urlEncode(threads[0]["mailIds"].back().get<std::string>()) + "/labels";
         // The spellings vary capitals, surrounding spaces and slashes at the end or on both
         // sides, so comparing the raw text with the marker names would miss them.
         for (const char* marker : {"Draft", " SENT ", "Scheduled/", "/draft/"}) {
           SCOPED_TRACE(marker);
           auto add = svc.post(path, {{"add", {marker}}, {"remove", json::array()}}, bearer(token));
           EXPECT_EQ(add.status, 400);
           EXPECT_EQ(add.parsed()["field"], "add");
           // Taking a marker away must be refused just like adding one, since either would change
           // what the marker says about the message.
           auto remove = svc.post(path, {{"add", json::array()}, {"remove", {marker}}}, bearer(token));
           EXPECT_EQ(remove.status, 400);
           // A category is another way to bring in a label name, so the same spellings are refused
           // there.
           EXPECT_EQ(svc.post("/api/categories", {{"path", marker}}, bearer(token)).status, 400);
         }
         // The thread is still where it was.
         auto drafts = svc.get("/api/mail/threads?provider=gmail&folder=drafts&limit=500", bearer(token))
                           .parsed();
         for (const auto& t : drafts) EXPECT_NE(t["id"], threads[0]["id"]);
       }},
      {"subjects and names with hidden characters or without end are refused",
       [](TestService& svc) {
         std::string token = svc.registerUser("tekst@example.nl");
         svc.connectMailbox(token, "gmail", 0);
         struct Case {
           json mail;
           std::string field;
         };
         json named = mailTo("a@example.nl", "Hallo");
         // U+202E turns the reading direction around, so this name would show as "Ann exe.png"
         // while it really ends in "gnp.exe".
         named["to"][0]["name"] = "Ann \u202Egnp.exe";
         json longName = mailTo("a@example.nl", "Hallo");
         longName["to"][0]["name"] = std::string(257, 'n');
         // A line break in a subject could start a header of its own, here Bcc. The explicit
         // length 8 keeps the zero byte, at which the string would otherwise end after "Nul". The
         // field tells which recipient is wrong, counted from 0.
         const std::vector<Case> cases = {
             {mailTo("a@example.nl", "Factuur\r\nBcc: x@example.nl"), "subject"},
             {mailTo("a@example.nl", std::string("Nul\0byte", 8)), "subject"},
             {mailTo("a@example.nl", std::string(999, 's')), "subject"},
             {named, "to[0].name"},
             {longName, "to[0].name"},
         };
         for (const auto& c : cases) {
           SCOPED_TRACE(c.field);
           auto res = send(svc, token, c.mail);
           EXPECT_EQ(res.status, 400) << res.body;
           EXPECT_EQ(res.parsed()["field"], c.field);
         }
         // One character fewer than the refused 999, which fixes the limit at exactly 998.
         EXPECT_EQ(send(svc, token, mailTo("a@example.nl", std::string(998, 's'))).status, 200);
       }},
      {"a user's storage is bounded and the refusal says so",
       [](TestService& svc) {
         std::string token = svc.registerUser("vol@example.nl");
         std::string other = svc.registerUser("buur@example.nl");
         svc.connectMailbox(token, "gmail", 0);
         svc.connectMailbox(other, "gmail", 0);
         json big = mailTo("buur@example.nl", "Groot");
         // 160 KiB of base64 holds 120 KiB of data. Counted either way, one message fits in the
         // quota of 200 KiB and two don't.
         big["attachments"] = {{{"filename", "a.bin"},
                                {"mimeType", "application/octet-stream"},
                                {"contentBase64", std::string(160 * 1024, 'A')}}};
         ASSERT_EQ(send(svc, token, big).status, 200);
         auto full = send(svc, token, big);
         EXPECT_EQ(full.status, 507);
         EXPECT_EQ(full.parsed()["code"], "QUOTA_EXCEEDED");
         EXPECT_NE(full.parsed()["error"].get<std::string>().find("opslagruimte"), std::string::npos);
         // The neighbour got one copy; a second would take them past the limit as well.
         json reminder = {{"id", "r1"}, {"targetType", "thread"}, {"targetId", "gmail:c:t1"},
                          {"returnAt", "2026-03-01T09:00:00Z"}, {"condition", "ifNoReply"},
                          {"source", "manual"}, {"createdAt", "2026-02-01T09:00:00.000Z"},
                          {"state", "pending"}, {"reminderText", std::string(100 * 1024, 'x')}};
         // The reminder is sent as ready-made text, so its content type is added here by hand.
         Headers headers = bearer(other);
         headers.emplace_back("Content-Type", "application/json");
         auto put = svc.send("PUT", "/api/reminders/r1", reminder.dump(), headers);
         // The neighbour already holds the attachment of at least 120 KiB, and 100 KiB of reminder
         // text passes 200 KiB. The quota thus counts received mail and reminders together.
         EXPECT_EQ(put.status, 507) << put.body.substr(0, 200);
       },
       [](Config& c) { c.storageQuotaBytes = 200 * 1024; }},
  };
  return table;
}

TEST(HostileRoutes, EachAttackIsRefusedAndTheServiceCarriesOn) {
  FakeProvider fake;
  // Set before rows() is first used and cleared before fake is destroyed, because the static table
  // outlives this test and its hooks follow the pointer whenever they run.
  provider = &fake;
  runHostileRows(rows(), kMemoryBudgetKb);
  provider = nullptr;
}

}  // namespace
}  // namespace tarvel::ls::test
