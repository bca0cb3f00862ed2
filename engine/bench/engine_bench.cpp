// Engine figures for `make bench`: thread summaries, id parsing, the demo mailbox, and whole calls
// through the JSON bridge as the interface makes them (account sync, query-cache selection, an
// import round, the demo provider's operations).

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tarvel/bridge/registry.hpp"
#include "tarvel/demo/mailbox.hpp"
#include "tarvel/mail/ids.hpp"
#include "tarvel/mail/thread_summary.hpp"
#include "tarvel/time/iso.hpp"

namespace {

using tarvel::mail::Message;

constexpr int kMessages = 10'000;
// Must divide `kMessages` exactly. With 10 001 messages there would still be 2000 threads, and the
// last message would index thread 2000, one past the end.
constexpr int kPerThread = 5;

// 10 000 messages in threads of five, times in the service's form without milliseconds.
std::vector<std::vector<Message>> makeThreads() {
  std::vector<std::vector<Message>> threads(kMessages / kPerThread);
  for (int i = 0; i < kMessages; ++i) {
    Message m;
    // Integer division groups neighbours: messages 0 to 4 go to thread 0, 5 to 9 to thread 1.
    const int t = i / kPerThread;
    m.id = tarvel::mail::MessageId("gmail:conn-1:m" + std::to_string(i));
    m.threadId = tarvel::mail::ThreadId("gmail:conn-1:t" + std::to_string(t));
    m.accountId = "conn-1";
    // The name is set on every message because the bridge benchmark dereferences it without a
    // check. The same holds for `status`, `labels` and the two recipients below.
    m.from = {"sender" + std::to_string(i % 7) + "@example.nl", "Afzender"};
    m.to = {{"ik@example.nl", std::nullopt}, {"team" + std::to_string(i % 3) + "@example.nl", {}}};
    m.subject = "Re: Offerte " + std::to_string(t);
    m.bodyText = std::string(40, ' ') + "Beste collega,\n\n" + std::string(300, 'x') + "\n\nGroet";
    // Each message is a minute older than the one before it, so both the threads and the messages
    // inside a thread run from newest to oldest.
    m.receivedAt = tarvel::time::formatIso(1'797'327'000'000LL - i * 60'000LL).value();
    // Position 19 is the dot after the seconds. Erasing four characters there turns
    // "2026-12-15T10:30:00.000Z" into "2026-12-15T10:30:00Z".
    m.receivedAt.erase(19, 4);  // "...:00Z"
    m.status = "read";
    m.labels = std::vector<std::string>{"klanten/acme"};
    threads[t].push_back(std::move(m));
  }
  return threads;
}

void BM_ThreadSummaries10k(benchmark::State& state) {
  // The threads are made once, before the loop, so building them does not count in the figure.
  const auto threads = makeThreads();
  for (auto _ : state) {
    for (const auto& messages : threads) {
      benchmark::DoNotOptimize(tarvel::mail::threadSummary(messages));
    }
  }
  // One iteration walks all threads, so the reported rate is messages per second, not threads.
  state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_ThreadSummaries10k)->Unit(benchmark::kMillisecond);

// The same work through the bridge, JSON text in and out, as the interface pays for it: one call
// per page of 50 threads.
void BM_ThreadSummaries10kThroughBridge(benchmark::State& state) {
  constexpr std::size_t kPage = 50;
  const auto threads = makeThreads();
  std::vector<std::string> args;
  nlohmann::json page = nlohmann::json::array();
  for (const auto& messages : threads) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& m : messages) {
      // The nested braces decide the JSON shape: a list made only of pairs with a text first
      // becomes an object, other lists an array. So "from" is one object and "to" an array of two
      // objects.
      list.push_back({{"id", m.id.str()},
                      {"accountId", m.accountId},
                      {"threadId", m.threadId.str()},
                      {"from", {{"email", m.from.email}, {"name", *m.from.name}}},
                      {"to", {{{"email", m.to[0].email}}, {{"email", m.to[1].email}}}},
                      {"subject", m.subject},
                      {"bodyText", m.bodyText},
                      {"attachments", nlohmann::json::array()},
                      {"receivedAt", m.receivedAt},
                      {"status", *m.status},
                      {"labels", *m.labels}});
    }
    // The double braces make an object with the single key "messages"; the thread itself is not
    // spelled out around it.
    page.push_back({{"messages", list}});
    if (page.size() == kPage) {
      // Each full page is serialised here, ahead of the timed loop. The benchmark thus pays for
      // the bridge reading the text, not for writing the request.
      args.push_back(nlohmann::json{{"threads", page}}.dump());
      page = nlohmann::json::array();
    }
  }
  // Catches a last page that is not full. With 2000 threads and pages of 50 there are exactly 40
  // full pages and nothing is left over, but other constants would lose threads without this line.
  if (!page.empty()) args.push_back(nlohmann::json{{"threads", page}}.dump());
  const auto& registry = tarvel::bridge::engineRegistry();
  for (auto _ : state) {
    // One iteration sends all the pages, so its time is that of the whole mailbox and can be set
    // beside the direct benchmark above.
    for (const auto& a : args) benchmark::DoNotOptimize(registry.call("mail.threadSummaries", a));
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_ThreadSummaries10kThroughBridge)->Unit(benchmark::kMillisecond);

void BM_ConnectionIdOf(benchmark::State& state) {
  // Three ids with two colons and two with none, so the figure is an average over both shapes.
  const std::vector<std::string> ids = {
      "gmail:conn-7f3a:18c2b9e4a1d0f5e3",
      "outlook:c-2:AAMkAGI2TG93AAA=", "udraft-thr-d-1797327000000", "imap:conn:x", "thr-001"};
  for (auto _ : state) {
    for (const auto& id : ids) benchmark::DoNotOptimize(tarvel::mail::connectionIdOf(id));
  }
  // Counted per id, so the rate does not shift when ids are added to the list.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(ids.size()));
}
BENCHMARK(BM_ConnectionIdOf);

void BM_CanonicalTime(benchmark::State& state) {
  for (auto _ : state) {
    // The input has six fraction digits and an offset other than Z; the instant it names is 09:30
    // UTC.
    benchmark::DoNotOptimize(tarvel::time::canonicalTime("2026-12-15T10:30:00.123456+01:00"));
  }
}
BENCHMARK(BM_CanonicalTime);

// The accounts of `n` mailbox connections, already linked to them: the state every later sync of
// the connection list starts from.
std::string accountSyncArgs(int n) {
  nlohmann::json accounts = nlohmann::json::array();
  nlohmann::json connections = nlohmann::json::array();
  for (int i = 0; i < n; ++i) {
    // Providers alternate: even numbers are gmail, odd ones outlook.
    const std::string provider = i % 2 == 0 ? "gmail" : "outlook";
    const std::string email = "medewerker" + std::to_string(i) + "@voorbeeld.nl";
    // This id goes into the connection and into the account's `providerConnectionId`. That shared
    // value is what makes the account already linked.
    const std::string connectionId = "conn-" + std::to_string(i);
    connections.push_back({{"id", connectionId},
                           {"provider", provider},
                           {"email", email},
                           {"displayName", "Medewerker " + std::to_string(i)}});
    // The external id repeats provider, colon and address, the same key `externalKey` describes
    // for a connection, so the account matches its connection by either route.
    accounts.push_back({{"id", "acc-1797327000000-a" + std::to_string(100 + i)},
                        {"email", email},
                        {"displayName", "Medewerker " + std::to_string(i)},
                        {"color", "#4f7cff"},
                        {"providerConnectionId", connectionId},
                        {"providerType", provider},
                        {"connectionStatus", "connected"},
                        {"externalAccountId", provider + ":" + email}});
  }
  // Needs `n` of at least 1, since the first account is named as the active one. The random text
  // holds the four characters per account that `SyncInput` asks for: 80 of them for 20 accounts.
  return nlohmann::json{{"accounts", accounts},
                        {"activeAccountId", accounts[0]["id"]},
                        {"connections", connections},
                        {"realProvider", "gmail"},
                        {"identity", {{"email", "medewerker0@voorbeeld.nl"}, {"displayName", ""}}},
                        {"now", 1'797'327'000'000LL},
                        {"random", std::string(4 * static_cast<std::size_t>(n), 'k')}}
      .dump();
}

// accounts.sync with N accounts and N connections (state.range(0)), JSON text in and out.
void BM_AccountsSyncThroughBridge(benchmark::State& state) {
  // The answer is never fed back, so every iteration syncs the same starting list.
  const std::string args = accountSyncArgs(static_cast<int>(state.range(0)));
  const auto& registry = tarvel::bridge::engineRegistry();
  for (auto _ : state) benchmark::DoNotOptimize(registry.call("accounts.sync", args));
}
BENCHMARK(BM_AccountsSyncThroughBridge)->Arg(1)->Arg(20)->Unit(benchmark::kMicrosecond);

// queryCache.select over 700 cached queries of mixed kinds and states, as a save sends them.
void BM_QueryCacheSelect700ThroughBridge(benchmark::State& state) {
  constexpr int kQueries = 700;
  const std::vector<std::string> kinds = {"threads", "thread", "thread-mails",       "calendar",
                                          "ai",      "search", "day-brief-narrative"};
  nlohmann::json queries = nlohmann::json::array();
  for (int i = 0; i < kQueries; ++i) {
    // The test for 11 comes first, so an index divisible by both, such as 0 or 143, is an error.
    // Over 700 queries that gives 64 errors, 49 pending and 587 successes.
    const std::string status = i % 11 == 0 ? "error" : i % 13 == 0 ? "pending" : "success";
    // The key is an array of kind, folder, connection and a parameter object. The page number is
    // the loop index, which keeps all 700 keys distinct.
    queries.push_back({{"key",
                        {kinds[i % kinds.size()],
                         "inbox",
                         "conn-" + std::to_string(i % 4),
                         {{"page", i}, {"q", "from:anna"}}}},
                       {"status", status}});
  }
  // The seven kinds take turns, so 100 of the 700 queries are of the kind listed under
  // "excludeKinds".
  const std::string args = nlohmann::json{{"queries", queries}, {"excludeKinds", {"ai"}}}.dump();
  const auto& registry = tarvel::bridge::engineRegistry();
  for (auto _ : state) benchmark::DoNotOptimize(registry.call("queryCache.select", args));
  state.SetItemsProcessed(state.iterations() * kQueries);
}
BENCHMARK(BM_QueryCacheSelect700ThroughBridge)->Unit(benchmark::kMicrosecond);

// One poll round of the first import (every 3 s while the overlay shows).
void BM_ImportRoundThroughBridge(benchmark::State& state) {
  // The times are set 3 s apart: started at 0, last progress at 3 s, now at 6 s. The done count
  // has risen from 300 to 420 of 800, so the measured round is one that sees progress.
  const std::string args = nlohmann::json{
      {"tracker",
       {{"startedAt", 1'797'325'200'000LL},
        {"lastDone", 300},
        {"lastProgressAt", 1'797'325'203'000LL}}},
      {"connection",
       {{"id", "conn-1"}, {"initialSyncMessagesDone", 420}, {"initialSyncMessagesTotal", 800}}},
      {"provider", "gmail"},
      {"now",
       1'797'325'206'000LL}}.dump();
  const auto& registry = tarvel::bridge::engineRegistry();
  // The tracker in the answer is dropped, so each iteration repeats this same round instead of
  // moving the import forward.
  for (auto _ : state) benchmark::DoNotOptimize(registry.call("import.round", args));
}
BENCHMARK(BM_ImportRoundThroughBridge);

// The demo mailbox: building the data set (36 messages, 34 summaries), and the calls the demo
// provider makes with the whole state as JSON text in and out.
constexpr std::int64_t kDemoNow = 1'797'332'400'000LL;

void BM_DemoMailboxBuild(benchmark::State& state) {
  // A fixed present time gives every run the same input, which keeps figures comparable between
  // days.
  for (auto _ : state) benchmark::DoNotOptimize(tarvel::demo::load(kDemoNow));
}
BENCHMARK(BM_DemoMailboxBuild)->Unit(benchmark::kMicrosecond);

void BM_DemoMailboxBuildThroughBridge(benchmark::State& state) {
  const std::string args = nlohmann::json{{"now", kDemoNow}}.dump();
  const auto& registry = tarvel::bridge::engineRegistry();
  for (auto _ : state) benchmark::DoNotOptimize(registry.call("demo.load", args));
}
BENCHMARK(BM_DemoMailboxBuildThroughBridge)->Unit(benchmark::kMicrosecond);

// Fetches the state through the bridge instead of from `load` directly, so it already has the JSON
// shape the other demo calls take. The benchmarks below use it in their setup only.
nlohmann::json demoState() {
  return nlohmann::json::parse(
      tarvel::bridge::engineRegistry().call("demo.load", nlohmann::json{{"now", kDemoNow}}.dump()));
}

void BM_DemoInboxPageThroughBridge(benchmark::State& state) {
  // The state is embedded as a value and serialised once. The timed part therefore includes the
  // bridge parsing the whole mailbox on every call.
  const std::string args = nlohmann::json{{"state", demoState()}, {"folder", "inbox"}}.dump();
  const auto& registry = tarvel::bridge::engineRegistry();
  for (auto _ : state) benchmark::DoNotOptimize(registry.call("demo.threads", args));
}
BENCHMARK(BM_DemoInboxPageThroughBridge)->Unit(benchmark::kMicrosecond);

void BM_DemoMarkReadThroughBridge(benchmark::State& state) {
  // The changed state in the answer is not carried over, so every iteration marks the same message
  // in the same starting mailbox.
  const std::string args =
      nlohmann::json{{"state", demoState()}, {"id", "m-029"}, {"read", true}}.dump();
  const auto& registry = tarvel::bridge::engineRegistry();
  for (auto _ : state) benchmark::DoNotOptimize(registry.call("demo.markRead", args));
}
BENCHMARK(BM_DemoMarkReadThroughBridge)->Unit(benchmark::kMicrosecond);

}  // namespace
