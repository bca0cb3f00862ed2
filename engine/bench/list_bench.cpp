// The thread list through the bridge as the interface calls it: building the list of a view
// (every thread of the loaded pages goes in as JSON) and the texts of a page of rows.

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "tarvel/bridge/registry.hpp"
#include "tarvel/time/iso.hpp"

namespace {

using nlohmann::json;

// Fixed so that all times in the generated lists, and the age of a thread relative to now, are the
// same in every run.
constexpr std::int64_t kNow = 1'797'332'400'000;

// Everything follows from `i`, so the same number gives the same thread in both benchmarks.
// Threads are ten minutes apart, newest first: number 6 was active an hour before `kNow`. Every
// third is unread and every tenth a newsletter, so of the first 100 threads 34 are unread, 10 are
// newsletters and 4 are both.
json thread(int i) {
  json t = {{"id", "gmail:conn-1:t" + std::to_string(i)},
            {"accountId", "conn-1"},
            {"subject", "Re: Offerte " + std::to_string(i)},
            {"mailIds", json::array({"m" + std::to_string(i), "n" + std::to_string(i)})},
            {"participants", json::array({{{"email", "klant" + std::to_string(i % 50) + "@acme.nl"},
                                           {"name", "Klant " + std::to_string(i % 50)}},
                                          {{"email", "ik@werk.nl"}}})},
            {"lastActiveAt", tarvel::time::formatIso(kNow - i * 600'000LL).value()},
            {"aiSummary", nullptr},
            {"hasAttachments", i % 7 == 0},
            {"isMuted", false},
            {"latestStatus", i % 3 == 0 ? "unread" : "read"},
            {"latestLabels", i % 10 == 0 ? json::array({"newsletter"}) : json::array({"werk/a"})},
            {"latestFrom", {{"email", "klant@acme.nl"}, {"name", "Klant"}}},
            {"latestSnippet",
             "Beste collega, hierbij de offerte &amp; de planning voor volgende "
             "week. Laat maar weten of het zo past."}};
  return t;
}

json reminders(int n) {
  json out = json::array();
  // One reminder for every 25 threads: 4 for a list of 100, 400 for 10 000. The target ids are
  // built the same way as in `thread`, so each reminder belongs to a thread in the list. Number
  // `i` returns `i` minutes after `kNow`, the first exactly at it, and the source alternates
  // between auto and manual.
  for (int i = 0; i < n; i += 25) {
    out.push_back({{"id", "rem-" + std::to_string(i)},
                   {"targetType", "thread"},
                   {"targetId", "gmail:conn-1:t" + std::to_string(i)},
                   {"returnAt", tarvel::time::formatIso(kNow + i * 60'000LL).value()},
                   {"condition", "ifNoReply"},
                   {"source", i % 50 == 0 ? "auto" : "manual"},
                   {"createdAt", "2026-12-01T08:00:00.000Z"},
                   {"cancelledAt", nullptr},
                   {"cancelReason", nullptr},
                   {"autoDraftId", nullptr},
                   {"reminderText", nullptr},
                   {"state", "pending"}});
  }
  return out;
}

// The connection id equals the `accountId` that the threads carry, while the account's own id is
// "acc-1". Change one of the two "conn-1" texts alone and the threads no longer refer to this
// account.
json accounts() {
  return json::array({{{"id", "acc-1"},
                       {"email", "ik@werk.nl"},
                       {"displayName", "Werk"},
                       {"color", "#14b8a6"},
                       {"providerConnectionId", "conn-1"}}});
}

// Only the fields list.build reads (a ListThread), as the interface should send them.
json slim(const json& t) {
  json out = json::object();
  // Each name must exist in what `thread` builds: `t` is const, and reading a missing key from a
  // const JSON object with `[]` is undefined behaviour.
  for (const char* f :
       {"id", "accountId", "lastActiveAt", "latestStatus", "latestLabels", "hasAttachments"}) {
    out[f] = t[f];
  }
  return out;
}

// list.build over `n` inbox threads with bundling and hidden read mail; the second argument 1
// sends whole summaries instead of ListThread records.
void BM_ListBuildThroughBridge(benchmark::State& state) {
  // The first argument is the number of threads, the second picks the record form.
  const int n = static_cast<int>(state.range(0));
  json main = json::array();
  for (int i = 0; i < n; ++i) main.push_back(state.range(1) == 1 ? thread(i) : slim(thread(i)));
  // Thread 9 is pinned, so the list needs at least ten threads for the pin to hit one. That thread
  // is also unread and not a newsletter.
  const std::string args = json{
      {"view", "inbox"},
      {"lists", {{"main", main}}},
      {"reminders", reminders(n)},
      {"accounts", accounts()},
      {"activeAccountId", "acc-1"},
      {"hideRead", true},
      {"bundleNewsletters", true},
      {"pinnedThreadIds", {"gmail:conn-1:t9"}},
      {"now", kNow}}.dump();
  const auto& registry = tarvel::bridge::engineRegistry();
  for (auto _ : state) benchmark::DoNotOptimize(registry.call("list.build", args));
  // The rate is threads put in per second, whatever number the built list keeps.
  state.SetItemsProcessed(state.iterations() * n);
}
// The last two runs differ only in the record form, so the gap between them is the price of
// sending fields the list does not read.
BENCHMARK(BM_ListBuildThroughBridge)
    ->Args({100, 0})
    ->Args({10'000, 0})
    ->Args({10'000, 1})
    ->Unit(benchmark::kMillisecond);

// list.rows for the rows the interface draws: a page of `n`.
void BM_ListRowsThroughBridge(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  json rows = json::array();
  // Row 9 is marked as pinned, the same thread the list benchmark pins.
  for (int i = 0; i < n; ++i) rows.push_back({{"thread", thread(i)}, {"pinned", i == 9}});
  const std::string args = json{{"view", "inbox"},        {"now", kNow},
                                {"rows", rows},           {"reminders", reminders(n)},
                                {"accounts", accounts()}, {"self", "ik@werk.nl"}}
                               .dump();
  const auto& registry = tarvel::bridge::engineRegistry();
  for (auto _ : state) benchmark::DoNotOptimize(registry.call("list.rows", args));
  state.SetItemsProcessed(state.iterations() * n);
}
// 100 is a page of rows; 10 000 shows how the cost grows when a whole list is sent.
BENCHMARK(BM_ListRowsThroughBridge)->Arg(100)->Arg(10'000)->Unit(benchmark::kMillisecond);

}  // namespace
