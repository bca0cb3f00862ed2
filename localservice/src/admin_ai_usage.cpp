/*
 * Keeps a usage row for model requests, with estimated tokens, a cost from a built-in price list,
 * the duration and the outcome. loggedModelCall runs the call it is given, fills a UsageRow from
 * request and answer, and returns the answer unchanged. logSummaryCacheUse records a cache lookup
 * without any model call. Both end in writeRow, which stores the row in AIUsageLog. Tokens are
 * worked out from text size, so the costs are estimates and not the provider's bill.
 */
#include "admin_ai_usage.hpp"

#include <array>
#include <chrono>
#include <cmath>

#include "validation.hpp"

namespace tarvel::ls::admin {

namespace {

struct Price {
  std::string_view model;
  double inputPerMillion;
  double outputPerMillion;
};

// List prices in USD per million tokens. A dated name ("gpt-4o-mini-2024-07-18") takes the
// price of the longest listed name it starts with.
constexpr std::array kPrices{
    Price{"gpt-4o-mini", 0.15, 0.60}, Price{"gpt-4o", 2.50, 10.00},
    Price{"gpt-4.1-nano", 0.10, 0.40}, Price{"gpt-4.1-mini", 0.40, 1.60},
    Price{"gpt-4.1", 2.00, 8.00},      Price{"o4-mini", 1.10, 4.40},
    Price{"o3-mini", 1.10, 4.40},      Price{"gpt-3.5-turbo", 0.50, 1.50},
};

// Both limits count bytes, so text with accented letters reaches them sooner.
constexpr size_t kMaxLabelBytes = 64;
constexpr size_t kMaxErrorBytes = 300;

// A kind or model as the client sent it, when it is short plain text.
std::string label(const json& body, const char* key) {
  const json& value = body.value(key, json());
  if (!value.is_string()) return "onbekend";
  std::string text = value.get<std::string>();
  // Anything unsuitable becomes one fixed word, so text from a client cannot flood the usage
  // tables or create long group names.
  if (text.empty() || text.size() > kMaxLabelBytes || !isPlainText(text)) return "onbekend";
  return text;
}

// Each text is rounded up by itself: a system text and a message of 5 bytes each count 2 + 2 = 4
// tokens, where 10 bytes together would be 3. Messages whose content is not a string count as
// nothing.
std::int64_t promptTokens(const json& body) {
  std::int64_t tokens = 0;
  // The type is checked first because reading a missing key with [] on a const JSON object is
  // undefined.
  if (body.value("system", json()).is_string())
    tokens += estimatedTokens(body["system"].get_ref<const std::string&>());
  const json& messages = body.value("messages", json());
  if (messages.is_array()) {
    for (const auto& m : messages) {
      if (m.is_object() && m.value("content", json()).is_string())
        tokens += estimatedTokens(m["content"].get_ref<const std::string&>());
    }
  }
  return tokens;
}

// The defaults describe a free request that succeeded, so callers set only what differs.
struct UsageRow {
  std::string kind;
  std::string model;
  std::int64_t promptTokens = 0;
  std::int64_t completionTokens = 0;
  double costUsd = 0;
  std::int64_t durationMs = 0;
  std::string status = "ok";
  std::optional<std::string> errorMessage;
};

void writeRow(AppContext& app, const ApiRequest& req, std::int64_t startedMs, const UsageRow& row) {
  // Without a session the user stays NULL. The cost is rounded to whole billionths of a dollar, so
  // 0.00045 is stored as 450000.
  std::optional<std::int64_t> userId;
  if (req.session) userId = req.session->userId;
  app.db.write([&](Database& db) {
    db.prepare("INSERT INTO AIUsageLog (user_id, created_ms, created_at, kind, model, "
               "prompt_tokens, completion_tokens, cost_nano_usd, duration_ms, status, "
               "error_message) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
               userId, startedMs, isoTime(startedMs), row.kind, row.model, row.promptTokens,
               row.completionTokens, static_cast<std::int64_t>(std::llround(row.costUsd * 1e9)),
               row.durationMs, row.status, row.errorMessage)
        .run();
  });
}

std::string cut(std::string text, size_t max) {
  if (text.size() <= max) return text;
  // If a two-byte letter takes bytes 299 and 300 and max is 300, byte 300 is a continuation byte;
  // end moves back to 299 and the whole letter is dropped.
  size_t end = max;
  // Never in the middle of a UTF-8 sequence.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace

std::int64_t estimatedTokens(std::string_view text) {
  // Four bytes count as one token, rounded up: 0 bytes give 0, 4 give 1 and 5 give 2.
  return static_cast<std::int64_t>((text.size() + 3) / 4);
}

double modelCostUsd(std::string_view model, std::int64_t promptTokens,
                    std::int64_t completionTokens) {
  const Price* best = nullptr;
  for (const auto& price : kPrices) {
    // Equality is tested first, so in the second test a model that starts with the listed name is
    // longer than it and the character after it exists. The dash keeps "gpt-4ox" from taking the
    // price of "gpt-4o".
    bool fits = model == price.model ||
                (model.rfind(price.model, 0) == 0 && model[price.model.size()] == '-');
    if (fits && (!best || price.model.size() > best->model.size())) best = &price;
  }
  // A model that is not in the list costs 0, but its requests and tokens are still logged.
  if (!best) return 0;
  // For gpt-4o-mini, 1000 prompt and 500 completion tokens give (150 + 300) / 1e6 = 0.00045
  // dollars.
  return (static_cast<double>(promptTokens) * best->inputPerMillion +
          static_cast<double>(completionTokens) * best->outputPerMillion) /
         1e6;
}

ai::Answer loggedModelCall(AppContext& app, const ApiRequest& req,
                           const std::function<ai::Answer()>& call) {
  // The app's clock gives the moment stored in the row, the steady clock the duration, which a
  // change of the system time cannot disturb.
  const std::int64_t startedMs = app.clock.nowMs();
  const auto started = std::chrono::steady_clock::now();
  ai::Answer answer = call();
  UsageRow row;
  row.durationMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now() - started)
                       .count();
  row.kind = label(req.body, "kind");
  // Billed by the model the provider was really asked for, not the one the client named.
  const std::string asked = app.ai.providerModel();
  row.model = asked.empty() ? label(req.body, "model") : asked;
  row.promptTokens = promptTokens(req.body);
  const json& text = answer.body.is_object() ? answer.body.value("text", json()) : json();
  // Success needs both a 2xx status and a text. A 200 without text is logged as an error with no
  // completion tokens and no cost, though its prompt tokens are kept.
  if (answer.status >= 200 && answer.status < 300 && text.is_string()) {
    row.completionTokens = estimatedTokens(text.get_ref<const std::string&>());
    row.costUsd = modelCostUsd(row.model, row.promptTokens, row.completionTokens);
  } else {
    // A failed request is not billed; what went wrong is kept, in the service's own words.
    row.status = "error";
    std::string message = answer.body.is_object() && answer.body.value("error", json()).is_string()
                              ? answer.body["error"].get<std::string>()
                              : std::string("Antwoord zonder tekst");
    row.errorMessage = cut("HTTP " + std::to_string(answer.status) + ": " + message, kMaxErrorBytes);
  }
  writeRow(app, req, startedMs, row);
  return answer;
}

// A hit keeps the default status "ok". Tokens and cost stay zero, but the row still counts as a
// request in the totals of the cost summary.
void logSummaryCacheUse(AppContext& app, const ApiRequest& req, bool hit) {
  UsageRow row;
  row.kind = "summary-cache";
  row.model = "cache";
  if (!hit) row.status = "miss";
  writeRow(app, req, app.clock.nowMs(), row);
}

}  // namespace tarvel::ls::admin
