/*
 * Turns raw AI cost figures into the texts and bar widths of the cost screen. view() builds the
 * tiles from the totals, scales days and groupings against the highest cost in their own list, and
 * formats one row per recent request. Figures are read through numberOf, which makes absent or
 * non-numeric values 0, and then go to money, count, fixed or barPercent. Nothing is kept between
 * calls, but request times depend on the time zone of the process.
 */
#include "tarvel/aicosts/view.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "tarvel/time/iso.hpp"

namespace tarvel::aicosts {

namespace {

using Json = nlohmann::json;

// Rounds halves away from zero before printing, so 2.5 with 0 decimals gives 3 where printf alone
// gives 2. The sign is added only if a digit survives: -0.004 with 2 decimals gives "0.00", not
// "-0.00".
std::string fixed(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  const double scaled = std::floor(std::fabs(value) * scale + 0.5);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%s%.*f", value < 0 && scaled > 0 ? "-" : "", decimals,
                scaled / scale);
  return buffer;
}

// The Json default accepts a value of any type and leaves the check to the next line; with a
// numeric default nlohmann would throw on a string or null.
double numberOf(const Json& row, const char* key) {
  const Json& v = row.value(key, Json());
  return v.is_number() ? v.get<double>() : 0.0;
}

// "2026-03-01 09:05:07" in local time; the text as it came when it is no time.
std::string localTime(const std::string& iso) {
  auto ms = time::parseIso(iso);
  if (!ms) return iso;
  // floor rather than a plain cast, so times before 1970 round down: -500 ms is second -1, not 0.
  std::time_t seconds = static_cast<std::time_t>(std::floor(static_cast<double>(ms.value()) / 1000));
  std::tm tm{};
  if (!localtime_r(&seconds, &tm)) return iso;
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &tm);
  return buffer;
}

Json grouping(const Json& rows, const char* labelKey) {
  double highest = 0;
  // The maximum must be known before the first row is written, hence two loops over the rows.
  for (const auto& row : rows) highest = std::max(highest, numberOf(row, "costUsd"));
  Json out = Json::array();
  for (const auto& row : rows) {
    const double cost = numberOf(row, "costUsd");
    out.push_back({{"label", row.value(labelKey, std::string())},
                   {"requests", count(numberOf(row, "requests"))},
                   {"tokens", count(numberOf(row, "tokens"))},
                   {"cost", money(cost)},
                   {"percent", barPercent(cost, highest)}});
  }
  return out;
}

}  // namespace

std::string money(double usd) {
  if (!std::isfinite(usd)) return "$0.00";
  // Amounts between 0 and 0.01 get four decimals, since two would show 0.004 as $0.00. Zero and
  // negative amounts keep two.
  return "$" + fixed(usd, usd > 0 && usd < 0.01 ? 4 : 2);
}

std::string count(double value) {
  if (!std::isfinite(value)) return "0";
  const double rounded = std::floor(value + 0.5);
  std::string digits = fixed(std::fabs(rounded), 0);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits left are a multiple of three: 1234567 gets one with 6 left
    // and one with 3 left.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return rounded < 0 ? "-" + out : out;
}

double barPercent(double value, double highest) {
  // The 0.0001 floor prevents division by zero when all costs are 0; each bar then gets the
  // minimum of 2. A cost of 1 against a highest of 4 gives 25.
  return std::max(2.0, value / std::max(highest, 0.0001) * 100);
}

Json view(const Json& summary, const Json& recent) {
  // at() throws on an absent key, so totals and the four lists are required, unlike the fields
  // inside them.
  const Json& totals = summary.at("totals");
  const double cost = numberOf(totals, "totalCostUsd");
  const double requests = numberOf(totals, "totalRequests");
  Json out;
  out["tiles"] = {{"total", money(cost)},
                  {"requests", count(requests)},
                  {"tokens", count(numberOf(totals, "totalTokens"))},
                  {"average", money(requests > 0 ? cost / requests : 0)}};

  double highestDay = 0;
  for (const auto& day : summary.at("perDay")) highestDay = std::max(highestDay, numberOf(day, "costUsd"));
  Json days = Json::array();
  for (const auto& day : summary.at("perDay")) {
    days.push_back({{"date", day.value("date", std::string())},
                    {"percent", barPercent(numberOf(day, "costUsd"), highestDay)},
                    {"cost", money(numberOf(day, "costUsd"))},
                    {"requests", count(numberOf(day, "requests")) + " req"}});
  }
  out["days"] = days;
  out["perFeature"] = grouping(summary.at("perFeature"), "kind");
  out["perModel"] = grouping(summary.at("perModel"), "model");
  out["perUser"] = grouping(summary.at("perUser"), "email");

  Json rows = Json::array();
  for (const auto& row : recent) {
    const std::string status = row.value("status", std::string());
    Json item = {{"id", row.value("id", std::string())},
                 {"time", localTime(row.value("createdAt", std::string()))},
                 {"user", row.value("userEmail", std::string())},
                 {"kind", row.value("kind", std::string())},
                 {"model", row.value("model", std::string())},
                 {"promptTokens", count(numberOf(row, "promptTokens"))},
                 {"completionTokens", count(numberOf(row, "completionTokens"))},
                 {"cost", money(numberOf(row, "costUsd"))},
                 {"duration", fixed(std::floor(numberOf(row, "durationMs") + 0.5), 0) + "ms"},
                 {"status", status},
                 {"ok", status == "ok"}};
    // row is const, so operator[] needs an existing key; the string check before it ensures that.
    if (row.value("errorMessage", Json()).is_string()) item["errorMessage"] = row["errorMessage"];
    rows.push_back(std::move(item));
  }
  out["recent"] = rows;
  return out;
}

}  // namespace tarvel::aicosts
