// Engine figures for `make bench`: thread summaries and id parsing.

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tarvel/bridge/registry.hpp"
#include "tarvel/mail/ids.hpp"
#include "tarvel/mail/thread_summary.hpp"
#include "tarvel/time/iso.hpp"

namespace {

using tarvel::mail::Message;

constexpr int kMessages = 10'000;
constexpr int kPerThread = 5;

// 10 000 messages in threads of five, times in the service's form without milliseconds.
std::vector<std::vector<Message>> makeThreads() {
  std::vector<std::vector<Message>> threads(kMessages / kPerThread);
  for (int i = 0; i < kMessages; ++i) {
    Message m;
    const int t = i / kPerThread;
    m.id = "gmail:conn-1:m" + std::to_string(i);
    m.threadId = "gmail:conn-1:t" + std::to_string(t);
    m.accountId = "conn-1";
    m.from = {"sender" + std::to_string(i % 7) + "@example.nl", "Afzender"};
    m.to = {{"ik@example.nl", std::nullopt}, {"team" + std::to_string(i % 3) + "@example.nl", {}}};
    m.subject = "Re: Offerte " + std::to_string(t);
    m.bodyText = std::string(40, ' ') + "Beste collega,\n\n" + std::string(300, 'x') + "\n\nGroet";
    m.receivedAt = tarvel::time::formatIso(1'797'327'000'000LL - i * 60'000LL).value();
    m.receivedAt.erase(19, 4);  // "...:00Z"
    m.status = "read";
    m.labels = std::vector<std::string>{"klanten/acme"};
    threads[t].push_back(std::move(m));
  }
  return threads;
}

void BM_ThreadSummaries10k(benchmark::State& state) {
  const auto threads = makeThreads();
  for (auto _ : state) {
    for (const auto& messages : threads) {
      benchmark::DoNotOptimize(tarvel::mail::threadSummary(messages));
    }
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_ThreadSummaries10k)->Unit(benchmark::kMillisecond);

// The same work through the bridge, JSON text in and out, as the interface pays for it.
void BM_ThreadSummaries10kThroughBridge(benchmark::State& state) {
  const auto threads = makeThreads();
  std::vector<std::string> args;
  for (const auto& messages : threads) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& m : messages) {
      list.push_back({{"id", m.id},
                      {"accountId", m.accountId},
                      {"threadId", m.threadId},
                      {"from", {{"email", m.from.email}, {"name", *m.from.name}}},
                      {"to", {{{"email", m.to[0].email}}, {{"email", m.to[1].email}}}},
                      {"subject", m.subject},
                      {"bodyText", m.bodyText},
                      {"attachments", nlohmann::json::array()},
                      {"receivedAt", m.receivedAt},
                      {"status", *m.status},
                      {"labels", *m.labels}});
    }
    args.push_back(nlohmann::json{{"messages", list}}.dump());
  }
  const auto& registry = tarvel::bridge::engineRegistry();
  for (auto _ : state) {
    for (const auto& a : args) benchmark::DoNotOptimize(registry.call("mail.threadSummary", a));
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_ThreadSummaries10kThroughBridge)->Unit(benchmark::kMillisecond);

void BM_ConnectionIdOf(benchmark::State& state) {
  const std::vector<std::string> ids = {
      "gmail:conn-7f3a:18c2b9e4a1d0f5e3",
      "outlook:c-2:AAMkAGI2TG93AAA=", "udraft-thr-d-1797327000000", "imap:conn:x", "thr-001"};
  for (auto _ : state) {
    for (const auto& id : ids) benchmark::DoNotOptimize(tarvel::mail::connectionIdOf(id));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(ids.size()));
}
BENCHMARK(BM_ConnectionIdOf);

void BM_CanonicalTime(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(tarvel::time::canonicalTime("2026-12-15T10:30:00.123456+01:00"));
  }
}
BENCHMARK(BM_CanonicalTime);

}  // namespace
