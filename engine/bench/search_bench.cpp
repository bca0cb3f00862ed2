// Search figures for `make bench`: the index over 50 000 synthetic messages (one per thread, the
// same generator as web/scripts/search-corpus.mjs), its build time, query p50/p95 and size.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tarvel/search/index.hpp"

namespace {

namespace s = tarvel::search;
constexpr int kMessages = 50'000;
constexpr std::int64_t kNow = 1'797'325'200'000;

// A linear congruential generator: each call replaces the state and returns it, with unsigned
// overflow serving as the modulo 2^32. A seed fixes the whole sequence, so adding, removing or
// reordering a call to it changes everything generated after that point.
struct Rng {
  std::uint32_t x;
  std::uint32_t operator()() { return x = x * 1664525U + 1013904223U; }
};

const char* kSyllables[] = {"ver", "be", "ge", "of", "fer", "te", "fac", "tuur", "plan", "ning", "dak", "re",
  "no", "va", "tie", "klant", "werk", "over", "leg", "ma", "ken", "ant", "woord", "bij", "la", "ge",
  "kwar", "taal", "cij", "fers", "ont", "wik", "ke", "ling", "team", "op", "dracht", "proj", "ect"};
const char* kFirst[] = {"Jan", "Piet", "Anna", "Eva", "Sanne", "Daan", "Lotte", "Bram", "Noor", "Sem",
  "Fleur", "Luuk", "Emma", "Thijs", "Julia", "Ruben", "Sophie", "Lars", "Iris", "Milan"};
const char* kLast[] = {"de Vries", "Jansen", "Bakker", "Visser", "Smit", "Meijer", "de Boer", "Mulder",
  "de Groot", "Bos", "Vos", "Peters", "Hendriks", "van Dijk", "Dekker"};
const char* kLabels[] = {"klanten/acme", "klanten/noordlicht", "werk", "vip", "newsletter", "projecten/dak"};

// Array length as a 32-bit value, deduced from the type, so the tables can grow without a constant
// to keep in step.
template <class T, std::size_t N>
constexpr std::uint32_t count(const T (&)[N]) { return N; }

// Draws words of two to four syllables until 3000 different ones exist. Duplicates are dropped but
// still use up draws, and `words` keeps the order of first appearance. That order matters, because
// the corpus treats a low index as a common word.
std::vector<std::string> vocabulary() {
  Rng next{7};
  std::vector<std::string> words;
  std::set<std::string> seen;
  while (words.size() < 3000) {
    std::string w;
    const auto n = 2 + next() % 3;
    for (std::uint32_t i = 0; i < n; ++i) w += kSyllables[next() % count(kSyllables)];
    if (seen.insert(w).second) words.push_back(w);
  }
  return words;
}

// Also drops spaces, to make a name fit an address: "de Vries" becomes "devries". Only ASCII
// capitals are changed.
std::string lower(std::string s) {
  std::string out;
  for (char c : s) {
    if (c != ' ') out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  }
  return out;
}

// The first three vectors run in parallel: index `i` in each describes the same thread, its latest
// message id and that message.
struct Corpus {
  std::vector<s::ThreadFields> threads;
  std::vector<std::string> latestIds;
  std::vector<s::LatestMessage> messages;
  std::vector<std::string> words;
};

// Built on the first call and kept for the life of the program, so both benchmarks share one
// corpus and the reference stays valid.
const Corpus& corpus() {
  static const Corpus c = [] {
    Corpus out;
    out.words = vocabulary();
    const auto& words = out.words;
    Rng next{42};
    auto word = [&]() -> const std::string& {
      const double r = static_cast<double>(next() % 10000) / 10000;
      // Cubing `r` favours low indexes, as real text favours a few words. `r` = 0.5 gives 0.125 *
      // 3000 = 375, so half of all draws fall in the first 375 words. `r` stays below 1, which
      // keeps the index in range: 0.9999 gives 2999.
      return words[static_cast<std::size_t>(r * r * r * static_cast<double>(words.size()))];
    };
    auto sentence = [&](int n) {
      std::string t;
      for (int i = 0; i < n; ++i) t += (i ? " " : "") + word();
      return t;
    };
    for (int i = 0; i < kMessages; ++i) {
      const std::string first = kFirst[next() % count(kFirst)];
      const std::string last = kLast[next() % count(kLast)];
      const std::string email = lower(first) + "." + lower(last) + "@" + words[next() % 200] + ".nl";
      s::ThreadFields t;
      t.id = "t" + std::to_string(i);
      t.accountId = "acc-1";
      t.subject = sentence(5);
      const std::string body = "Beste collega,\n\n" + sentence(50) + ".\n\n" + sentence(20) + ".\n\nGroet, " + first;
      std::vector<std::string> labels;
      // The second draw happens only when the first one hits, so about one thread in three has a
      // label and the generator advances by a varying number of steps.
      if (next() % 3 == 0) labels.push_back(kLabels[next() % count(kLabels)]);
      t.participants = {{email, first + " " + last}, {"ik@tarvel.nl", "Ik"}};
      t.hasAttachments = next() % 4 == 0;
      // One minute between threads, newest first; the oldest of the 50 000 lies almost 35 days
      // back.
      t.lastActiveMs = kNow - static_cast<std::int64_t>(i) * 60'000;
      t.latestStatus = next() % 5 == 0 ? "unread" : "read";
      t.latestLabels = labels;
      // Cuts by bytes, which cannot split a character here because the generated text is pure
      // ASCII.
      t.latestSnippet = body.substr(0, 200);
      out.threads.push_back(std::move(t));
      out.latestIds.push_back("m" + std::to_string(i));
      out.messages.push_back({{{"ik@tarvel.nl", "Ik"}}, labels, body, "read"});
    }
    return out;
  }();
  return c;
}

// The thread's own CPU time: on a shared machine, wall time measures the neighbours.
double cpuMs() {
  // Seconds and nanoseconds are both brought to milliseconds: 1 s and 500 000 000 ns give 1500.
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Puts each message in under the id that its thread then names as its latest.
void fill(s::Index& index) {
  const auto& c = corpus();
  for (std::size_t i = 0; i < c.threads.size(); ++i) {
    index.addMessage(c.latestIds[i], c.messages[i]);
    index.addThread(c.threads[i], c.latestIds[i]);
  }
}

void BM_SearchIndexBuild50k(benchmark::State& state) {
  // Forces the corpus to exist before timing starts; otherwise the first iteration would also pay
  // for generating it.
  corpus();
  for (auto _ : state) {
    s::Index index;
    fill(index);
    // Reading the statistics is kept out of the build time. The counters are overwritten each
    // round, so the last build's values are reported. The index is destroyed after timing resumes,
    // so its teardown does count.
    state.PauseTiming();
    state.counters["index_MB"] = static_cast<double>(index.stats().bytes) / 1048576.0;
    state.counters["words"] = static_cast<double>(index.stats().words);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SearchIndexBuild50k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SearchQuery50k(benchmark::State& state) {
  const auto& w = corpus().words;
  // The library may call this function several times while it settles on an iteration count.
  // Static storage lets those calls share one filled index instead of building it again each time.
  static s::Index index;
  static bool filled = false;
  if (!filled) {
    fill(index);
    filled = true;
  }
  // Low vocabulary indexes are common words and high ones rare: `w[0]` makes up about 7% of the
  // drawn words, `w[2500]` about 0.01%. The prefixes, names, phrase, exclusion and field filters
  // add other query shapes, so the percentiles span a mixed load.
  const std::vector<std::string> queries = {
      w[0], w[1], w[40], w[400], w[2500], w[3].substr(0, 4), w[10].substr(0, 3), w[0] + " " + w[5],
      w[2] + " " + w[30] + " " + w[300], "jan", "bakker", "groet", "collega", w[100],
      w[1000].substr(0, 5), "sanne", "from:jan " + w[1], w[0] + " -" + w[1],
      "label:klanten has:attachment", "\"" + w[0] + " " + w[0] + "\"", "is:unread " + w[2],
      "from:bakker OR subject:" + w[7]};
  std::vector<double> times;
  for (auto _ : state) {
    for (const auto& q : queries) {
      // The clock starts before the query text is parsed, so each figure covers parsing and
      // searching together.
      const double start = cpuMs();
      s::IndexQuery iq{s::parse(q), kNow, {}, {}, 200};
      benchmark::DoNotOptimize(index.query(iq));
      times.push_back(cpuMs() - start);
      // Set SEARCH_BENCH_EACH to see the time of each query. The print comes after the time is
      // stored, so it does not affect the percentiles, only the benchmark's overall time.
      if (std::getenv("SEARCH_BENCH_EACH") != nullptr) std::printf("%8.2f ms  %s\n", times.back(), q.c_str());
    }
  }
  // The percentiles are read by position, so the times must be in ascending order first.
  std::sort(times.begin(), times.end());
  // Per query, CPU time of this thread.
  state.counters["p50_ms"] = times[times.size() / 2];
  // For a single pass over the 22 queries this is index 20 (22 * 95 / 100, rounded down), the
  // second slowest. The index stays below the size for any number of times above zero.
  state.counters["p95_ms"] = times[times.size() * 95 / 100];
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(queries.size()));
}
BENCHMARK(BM_SearchQuery50k)->Unit(benchmark::kMillisecond);

}  // namespace

// Defines `main`, which runs the benchmarks registered by the BENCHMARK lines linked into the same
// program. A second one in that program would clash at link time.
BENCHMARK_MAIN();
