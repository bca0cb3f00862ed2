// The assistant's local rules at the sizes users meet: polishing a long mail body (20 KB, and a
// 5 000-word mail) and the offline summary of long threads (30 and 50 messages).

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tarvel/assistant/polish.hpp"
#include "tarvel/assistant/reading.hpp"

namespace {

namespace a = tarvel::assistant;

// Both mail builders pick from this list with `i % 5`, so the 5 there must change together with
// the number of sentences here.
const char* const kSentences[] = {
    "ik denk dat het goed is , maar kun je ff kijken naar de offerte van 1.250,50 euro",
    "zie https://voorbeeld.nl/offerte/2026.pdf voor de details en mail naar jan@acme.nl",
    "we hebben dat dat besproken op 12 maart om 14:30 uur dus het is sowiezo akkoord",
    "top werk , ik wou je bedanken voor de snelle reactie en de fotos van gisteren",
    "hoe gaat het met het project want ik heb nog niks gehoord van de klant"};

// Appends whole sentences until the body reaches `bytes`, then adds the sign-off, so the result
// always runs somewhat past the size asked for. Callers that report throughput must use the real
// `size()`.
std::string mailOfBytes(std::size_t bytes) {
  std::string body = "hoi jan,\n";
  for (std::size_t i = 0; body.size() < bytes; ++i) {
    body += kSentences[i % 5];
    // A paragraph break after every fourth sentence. With five sentences in rotation, the pattern
    // of text and breaks repeats only after 20 sentences.
    body += (i % 4 == 3) ? "\n\n" : " ";
  }
  return body + "\nGroet,\nPiet";
}

// The word count is an estimate: every sentence counts as 16, whatever its real length. For 5000
// the loop appends 313 sentences (312 * 16 = 4992 is still short).
std::string mailOfWords(std::size_t words) {
  std::string body;
  std::size_t n = 0;
  for (std::size_t i = 0; n < words; ++i) {
    body += kSentences[i % 5];
    body += (i % 4 == 3) ? "\n\n" : " ";
    n += 16;
  }
  return body;
}

std::vector<a::Mail> thread(int count) {
  std::vector<a::Mail> out;
  for (int i = 0; i < count; ++i) {
    a::Mail m;
    m.id = "m" + std::to_string(i);
    m.fromEmail = i % 2 ? "anna@klant.nl" : "ik@werk.nl";
    m.fromName = i % 2 ? "Anna de Vries" : "Ik";
    m.subject = "Re: Offerte dak";
    // The day must stay one digit to fit behind the "0", hence `i % 9`: days 1 to 9, then back to
    // 1. Dates therefore do not rise through a long thread, but all lie before the 10 March that
    // the summary gets as its present time.
    m.receivedAt = "2026-03-0" + std::to_string(1 + i % 9) + "T10:00:00Z";
    m.bodyText = "Hoi,\n\n" + mailOfBytes(1500) + "\n\nOp 2 mrt schreef Anna:\n> eerder bericht";
    out.push_back(std::move(m));
  }
  return out;
}

void polishMailText20KB(benchmark::State& state) {
  // Built outside the timed loop, so only the polishing is measured.
  const std::string body = mailOfBytes(20 * 1024);
  for (auto _ : state) benchmark::DoNotOptimize(a::polishMailText(body));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body.size()));
}
BENCHMARK(polishMailText20KB)->Unit(benchmark::kMillisecond);

void polishText5000Words(benchmark::State& state) {
  const std::string body = mailOfWords(5000);
  for (auto _ : state) benchmark::DoNotOptimize(a::polishText(body));
}
BENCHMARK(polishText5000Words)->Unit(benchmark::kMillisecond);

void offlineSummary(benchmark::State& state) {
  // The benchmark argument is the number of messages in the thread.
  const auto messages = thread(static_cast<int>(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(a::offlineSummary(messages, "nl", "2026-03-10T10:00:00Z"));
}
BENCHMARK(offlineSummary)->Arg(30)->Arg(50)->Unit(benchmark::kMicrosecond);

void offlineInstantReplies(benchmark::State& state) {
  const auto messages = thread(30);
  for (auto _ : state)
    benchmark::DoNotOptimize(a::offlineInstantReplies(messages, std::nullopt, {}, {}));
}
BENCHMARK(offlineInstantReplies)->Unit(benchmark::kMicrosecond);

}  // namespace
