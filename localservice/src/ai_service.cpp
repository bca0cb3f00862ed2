/*
 * Answers the assistant's model requests and remembers thread summaries. A request passes the mode
 * and shape checks and any simulated failure, then gets either a locally composed text or a call
 * to the configured provider. A provider call is first reduced to an allow-listed body, then
 * charged to the user's rate and daily budget, and then waits for one of a limited number of
 * turns. Spending, turns and summaries each have their own mutex, so a slow provider call blocks
 * neither the bookkeeping nor the cache. Failures come back as an Answer with a status and a Dutch
 * text.
 */
#include "ai_service.hpp"

#include <httplib.h>

#include <thread>

namespace tarvel::ls::ai {
namespace {

// Counts entries of all users together, not per user.
constexpr std::size_t kMaxSummaries = 20000;

// Returns an empty string for any shape other than a first message with string content, so callers
// need no checks of their own. The const references keep alive the temporaries that value()
// returns.
std::string userContent(const json& request) {
  const json& messages = request.value("messages", json::array());
  if (!messages.is_array() || messages.empty() || !messages[0].is_object()) return {};
  const json& content = messages[0].value("content", json());
  return content.is_string() ? content.get<std::string>() : std::string();
}

// "[n] Name (time)" heads of a thread excerpt: how many messages and who wrote last.
std::pair<int, std::string> excerptFacts(const std::string& text) {
  int count = 0;
  std::string last;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    // A head is recognised by its shape alone: "[" in front, "] " somewhere and ")" at the end.
    // "[2] Anna Smit (10:32)" raises the count and makes "Anna Smit" the last writer.
    if (line.size() > 4 && line[0] == '[' && line.find("] ") != std::string::npos &&
        line.back() == ')') {
      ++count;
      const std::size_t start = line.find("] ") + 2;
      // Searching from the right keeps a name that has parentheses of its own. In "[1] (10:32)"
      // the " (" lies at 3, before the start at 4, so the rest of the line is taken instead of a
      // negative length.
      const std::size_t open = line.rfind(" (");
      last = line.substr(start, open == std::string::npos || open < start ? std::string::npos
                                                                          : open - start);
    }
    pos = end + 1;
  }
  return {count, last};
}

// The prefix is 9 characters long. In "Subject: Offerte" followed by a newline at 16, the length
// is 16 - 9 = 7. Without a newline the rest of the text is the subject.
std::string subjectOf(const std::string& text) {
  if (text.rfind("Subject: ", 0) != 0) return {};
  return text.substr(9, text.find('\n') == std::string::npos ? std::string::npos : text.find('\n') - 9);
}

// Cuts at a space or an at sign, so a writer known only by mail address is greeted by the part
// before the sign. With neither present, the whole string is returned.
std::string firstWord(const std::string& s) {
  std::size_t end = s.find_first_of(" @");
  return s.substr(0, end);
}

}  // namespace

// Builds the text from the kind, the excerpt's heads and the subject line, so equal requests give
// equal answers. A kind that is present must be a string, or value() throws; messages() checks
// that beforehand.
std::string standInText(const json& request) {
  const std::string kind = request.value("kind", std::string());
  const std::string content = userContent(request);
  const auto [count, last] = excerptFacts(content);
  const std::string name = last.empty() ? "de afzender" : firstWord(last);
  if (kind == "summary") {
    const std::string subject = subjectOf(content);
    return "• " + name + " schreef het laatste van " + std::to_string(count) +
           (count == 1 ? " bericht" : " berichten") +
           (subject.empty() ? "." : " over \"" + subject + "\".") +
           "\n• Lees de thread en beslis of een reactie nodig is.";
  }
  if (kind == "instant-replies") {
    const std::string greeting = "Hoi " + name + ",\n\n";
    const json options = json::array(
        {{{"summary", "Bevestig"}, {"body", greeting + "Dank je, ik pak het op.\n\nGroet,"},
          {"explanation", "Korte bevestiging."}, {"confidence", 88}},
         {{"summary", "Vraag door"},
          {"body", greeting + "Kun je iets meer vertellen over wat je nodig hebt?\n\nGroet,"},
          {"explanation", "Eerst scherpstellen."}, {"confidence", 80}},
         {{"summary", "Later"},
          {"body", greeting + "Ik kom er deze week op terug.\n\nGroet,"},
          {"explanation", "Uitstel met een termijn."}, {"confidence", 70}}});
    // The caller gets one text, so the options are serialised into it: JSON inside a JSON string.
    return json{{"reasoning", "stand-in"}, {"options", options}}.dump();
  }
  if (kind == "auto-label") return R"({"suggestions":[]})";
  if (kind == "awaiting-reply")
    return R"({"awaitingReply":false,"confidence":50,"reason":"stand-in"})";
  // Any other kind gets a plain reply that names the kind.
  return "Hoi,\n\nDit antwoord komt van de lokale AI-stand-in (" + kind + ").\n\nGroet,";
}

json providerRequest(const json& request, const Settings& settings) {
  json out = json::object();
  out["model"] = settings.model;
  const json& asked = request.value("max_tokens", json());
  // With a cap of 1024, a request for 300 stays 300 and one for 4000 becomes 1024. A missing,
  // fractional, zero or negative value becomes the cap, so the field is always an integer, which
  // messages() relies on when it reserves tokens.
  out["max_tokens"] = asked.is_number_integer() && asked.get<std::int64_t>() > 0
                          ? std::min(asked.get<std::int64_t>(), settings.maxTokens)
                          : settings.maxTokens;
  if (request.value("system", json()).is_string()) out["system"] = request["system"];
  const std::string content = userContent(request);
  out["messages"] = json::array({{{"role", "user"}, {"content", content}}});
  const json& temperature = request.value("temperature", json());
  // A value outside 0 to 1 is left out, not clamped, so the provider's own default applies.
  if (temperature.is_number() && temperature.get<double>() >= 0 && temperature.get<double>() <= 1)
    out["temperature"] = temperature;
  const json& format = request.value("response_format", json());
  if (format.is_object() && format.value("type", json()).is_string())
    out["response_format"] = {{"type", format["type"]}};
  return out;
}

// The clock is kept by reference and must outlive the service.
AiService::AiService(Settings settings, const Clock& clock)
    : settings_(std::move(settings)), clock_(clock) {}

// Checks and books under one lock, so two simultaneous requests cannot both take the last place.
// Returns nullopt when the call is booked. A refusal books nothing, so retrying too early does not
// lengthen the wait.
std::optional<Answer> AiService::reserve(std::int64_t userId, std::int64_t tokens) {
  constexpr std::int64_t kMinute = 60'000;
  constexpr std::int64_t kDay = 86'400'000;
  const std::int64_t now = clock_.nowMs();
  std::lock_guard lock(spendMutex_);
  Spending& s = spending_[userId];
  while (!s.recentCalls.empty() && s.recentCalls.front() <= now - kMinute) s.recentCalls.pop_front();
  if (static_cast<int>(s.recentCalls.size()) >= settings_.requestsPerMinute) {
    // Rounds up to whole seconds. If the oldest call was 12,300 ms ago, 47,700 ms remain and the
    // answer says 48. Calls exactly a minute old were dropped above, so the wait is at least 1.
    const std::int64_t wait = (s.recentCalls.front() + kMinute - now + 999) / 1000;
    return Answer{429,
                  {{"error", "Je hebt de assistent even vaak gebruikt. Probeer het over " +
                                 std::to_string(wait) + (wait == 1 ? " seconde" : " seconden") +
                                 " opnieuw."},
                   {"code", "AI_RATE_LIMITED"}},
                  {{"Retry-After", std::to_string(wait)}}};
  }
  // Days are counted from the epoch, so the budget starts afresh at midnight UTC, not local time.
  if (s.day != now / kDay) {
    s.day = now / kDay;
    s.tokens = 0;
  }
  // Charges the most the call may use, not what it turns out to use. With 100,000 a day and 1024 a
  // call, 97 calls fit (99,328) and the 98th is refused.
  if (s.tokens + tokens > settings_.dailyTokens) {
    const std::int64_t wait = ((s.day + 1) * kDay - now + 999) / 1000;
    return Answer{429,
                  {{"error", "Je dagbudget voor de assistent is op. Morgen kun je hem weer "
                             "gebruiken; tot dan werkt Tarvel met de eigen regels."},
                   {"code", "AI_BUDGET_EXCEEDED"}},
                  {{"Retry-After", std::to_string(wait)}}};
  }
  s.recentCalls.push_back(now);
  s.tokens += tokens;
  return std::nullopt;
}

Answer AiService::messages(std::int64_t userId, const json& request) {
  if (settings_.mode == Mode::Off)
    return {403, {{"error", "De AI-dienst staat uit op deze server."}, {"code", "AI_DISABLED"}}};
  const json& messages = request.value("messages", json());
  if (!request.value("model", json()).is_string() || !request.value("kind", json()).is_string() ||
      !messages.is_array() || messages.size() != 1)
    return {400, {{"error", "Ongeldig AI-verzoek: model, kind en één bericht zijn nodig."},
                  {"code", "INVALID_INPUT"}}};
  switch (settings_.failure) {
    case Failure::ServerError:
      return {500, {{"error", "De AI-dienst gaf een fout."}}};
    case Failure::NoText:
      return {200, {{"answer", "zonder tekstveld"}}};
    case Failure::Slow:
      std::this_thread::sleep_for(settings_.slowDelay);
      // Only delays; the request is then answered as usual.
      break;
    case Failure::None:
      break;
  }
  if (settings_.providerUrl.empty() || settings_.providerKey.empty())
    return {200, {{"text", standInText(request)}}};

  const json outgoing = providerRequest(request, settings_);
  if (auto refused = reserve(userId, outgoing["max_tokens"].get<std::int64_t>())) return *refused;
  {
    std::unique_lock lock(turnMutex_);
    // Waits until a turn is free or the time is up; false means there was still none. The lock is
    // held again on return, so the test and the increment below cannot be split by another
    // request.
    if (!turnFree_.wait_for(lock, settings_.turnWait,
                            [this] { return callsRunning_ < settings_.parallelCalls; })) {
      return {503,
              {{"error", "De assistent is even druk. Probeer het zo opnieuw."}, {"code", "AI_BUSY"}},
              {{"Retry-After", "2"}}};
    }
    ++callsRunning_;
  }
  Answer answer;
  // Runs without the turn lock, so others can queue or finish meanwhile. Everything thrown is
  // caught, because leaving early would skip the decrement and lose a turn for good.
  try {
    answer = fromProvider(outgoing);
  } catch (...) {
    answer = Answer(502, {{"error", "De AI-dienst is niet bereikbaar."}});
  }
  {
    std::lock_guard lock(turnMutex_);
    --callsRunning_;
  }
  // One finished call frees one turn, so waking one waiter is enough.
  turnFree_.notify_one();
  return answer;
}

Answer AiService::fromProvider(const json& request) const {
  // Only plain http is built in, so only a provider on this machine (or a local proxy in front of
  // one): anywhere else the key and the mail would travel unencrypted.
  const std::string& url = settings_.providerUrl;
  if (url.rfind("http://", 0) != 0)
    return {502, {{"error", "De AI-dienst is niet bereikbaar (alleen http-adressen)."}}};
  const std::size_t pathStart = url.find('/', 7);
  const std::string origin = url.substr(0, pathStart);
  const std::string authority = origin.substr(7);
  // A bracketed IPv6 host contains colons itself, so it is cut after "]" instead of at the first
  // colon.
  const std::string host = authority.rfind('[', 0) == 0
                               ? authority.substr(0, authority.find(']') + 1)
                               : authority.substr(0, authority.find(':'));
  if (host != "localhost" && host != "127.0.0.1" && host != "[::1]") {
    return {502, {{"error", "De AI-dienst moet op deze computer draaien (http://localhost…): naar een "
                            "ander adres zouden sleutel en mail onversleuteld gaan."}}};
  }
  const std::string path = pathStart == std::string::npos ? "/" : url.substr(pathStart);
  httplib::Client client(origin);
  // Seconds. A call holds its turn while it waits, so longer limits also keep other requests
  // queueing longer.
  client.set_connection_timeout(5);
  client.set_read_timeout(60);
  auto res = client.Post(path, {{"Authorization", "Bearer " + settings_.providerKey}},
                         request.dump(), "application/json");
  if (!res) return {502, {{"error", "De AI-dienst is niet bereikbaar."}}};
  // Redirects count as failures too. The caller sees only the status number, not the provider's
  // own error text.
  if (res->status < 200 || res->status > 299)
    return {502, {{"error", "De AI-dienst gaf een fout (" + std::to_string(res->status) + ")."}}};
  // Parsing without exceptions yields a discarded value for bad JSON, which is no object and so
  // ends in the 502 below.
  const auto body = json::parse(res->body, nullptr, false);
  // The provider's answer: {"content":[{"type":"text","text":…}, …]}; the text blocks joined.
  if (body.is_object() && body.value("content", json()).is_array()) {
    std::string text;
    for (const auto& block : body["content"])
      if (block.is_object() && block.value("type", "") == "text" && block.value("text", json()).is_string())
        text += block["text"].get<std::string>();
    return {200, {{"text", text}}};
  }
  return {502, {{"error", "De AI-dienst gaf een onleesbaar antwoord."}}};
}

// The message count is part of the key, so a thread that has grown misses and its old summary is
// not served. Returns a copy, because storeSummary may clear the map once the lock is released.
std::optional<std::string> AiService::cachedSummary(std::int64_t userId,
                                                    const std::string& threadId,
                                                    std::int64_t messageCount,
                                                    const std::string& locale) const {
  std::lock_guard lock(mutex_);
  auto it = summaries_.find({userId, threadId, messageCount, locale});
  if (it == summaries_.end()) return std::nullopt;
  return it->second;
}

// Replaces an earlier text under the same key. The size test comes before the insert, so the map
// never exceeds kMaxSummaries.
void AiService::storeSummary(std::int64_t userId, const std::string& threadId,
                             std::int64_t messageCount, const std::string& locale,
                             std::string text) {
  std::lock_guard lock(mutex_);
  // Best effort and bounded: a full cache starts over rather than growing without end.
  if (summaries_.size() >= kMaxSummaries) summaries_.clear();
  summaries_[{userId, threadId, messageCount, locale}] = std::move(text);
}

}  // namespace tarvel::ls::ai
