// The AI cost screen's figures: how money, counts and bars are written, and the view of a summary.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tarvel/aicosts/view.hpp"
#include "tarvel/bridge/registry.hpp"

namespace tarvel::aicosts {
namespace {

using nlohmann::json;

// The choice between two and four decimals is made on the raw amount, before rounding: 0.00999 is
// under a cent, so it is written with four decimals as "$0.0100", while 0.01 gives "$0.01". Zero
// keeps two decimals, and NaN and infinity are shown as zero money.
TEST(AiCosts, MoneyAndCountsAreWrittenAsTheScreenShowsThem) {
  // 0.125 is exact in binary, so "$0.13" fixes rounding half away from zero; half to even would
  // give "$0.12".
  const std::vector<std::pair<double, std::string>> money_ = {
      {0.004, "$0.0040"}, {12.5, "$12.50"},   {0, "$0.00"},       {0.00999, "$0.0100"},
      {0.01, "$0.01"},    {0.125, "$0.13"},   {1234.5, "$1234.50"},
      {std::nan(""), "$0.00"}, {INFINITY, "$0.00"}};
  for (const auto& [usd, text] : money_) EXPECT_EQ(money(usd), text) << usd;
  // Counts are rounded to whole numbers before grouping, so 2.5 becomes 3. The minus sign is no
  // digit for the grouping: -1234 gives "-1,234".
  const std::vector<std::pair<double, std::string>> counts = {
      {1234567, "1,234,567"}, {999, "999"}, {1000, "1,000"}, {0, "0"}, {2.5, "3"}, {-1234, "-1,234"}};
  for (const auto& [value, text] : counts) EXPECT_EQ(count(value), text) << value;
}

TEST(AiCosts, BarsAreAtLeastTwoPercentOfTheHighest) {
  EXPECT_DOUBLE_EQ(barPercent(5, 10), 50);
  EXPECT_DOUBLE_EQ(barPercent(10, 10), 100);
  // 0.01 of 10 is 0.1 percent, which is raised to the minimum of 2.
  EXPECT_DOUBLE_EQ(barPercent(0.01, 10), 2);
  // Nothing spent anywhere: every bar at the minimum, never a division by zero.
  EXPECT_DOUBLE_EQ(barPercent(0, 0), 2);
}

TEST(AiCosts, TheViewThroughTheBridgeHoldsTilesBarsAndRows) {
  // The average is derived, not supplied: 12.5 / 4 = 3.125, shown as "$3.13". Bars are measured
  // against the highest row and not the total, so 2.5 against 10 gives 25, where a share of 12.5
  // would give 20.
  const json summary = {
      {"totals", {{"totalCostUsd", 12.5}, {"totalRequests", 4}, {"totalTokens", 1234567}}},
      {"perDay", {{{"date", "2026-03-01"}, {"costUsd", 0.004}, {"requests", 1}},
                  {{"date", "2026-03-02"}, {"costUsd", 12.496}, {"requests", 3}}}},
      {"perFeature", {{{"kind", "summary"}, {"requests", 3}, {"tokens", 1200}, {"costUsd", 10}},
                      {{"kind", "instant-replies"}, {"requests", 1}, {"tokens", 5}, {"costUsd", 2.5}}}},
      {"perModel", json::array()},
      {"perUser", {{{"email", "a@x.nl"}, {"requests", 4}, {"tokens", 1234567}, {"costUsd", 12.5}}}}};
  const json recent = {{{"id", "7"}, {"createdAt", "2026-03-02T08:05:09.000Z"},
                        {"userEmail", "a@x.nl"}, {"kind", "summary"}, {"model", "gpt-4o-mini"},
                        {"promptTokens", 1200}, {"completionTokens", 30}, {"costUsd", 0.0002},
                        {"durationMs", 1234}, {"status", "error"}, {"errorMessage", "HTTP 500"}}};
  // The bridge takes and returns JSON as text, so this also covers the registered name and the
  // serialising that a direct call to view skips.
  const json out = json::parse(bridge::engineRegistry().call(
      "aicosts.view", json{{"summary", summary}, {"recent", recent}}.dump()));
  // Stops here on an error answer, because indexing a const json with a missing key is undefined.
  ASSERT_FALSE(out.contains("error")) << out.dump();
  EXPECT_EQ(out["tiles"], (json{{"total", "$12.50"}, {"requests", "4"}, {"tokens", "1,234,567"},
                                {"average", "$3.13"}}));
  EXPECT_EQ(out["days"][0]["cost"], "$0.0040");
  EXPECT_EQ(out["days"][0]["percent"], 2);
  EXPECT_EQ(out["days"][1]["percent"], 100);
  EXPECT_EQ(out["days"][1]["requests"], "3 req");
  EXPECT_EQ(out["perFeature"][1]["label"], "instant-replies");
  EXPECT_EQ(out["perFeature"][1]["percent"], 25);
  EXPECT_EQ(out["perModel"], json::array());
  // TZ=Europe/Amsterdam in the tests: UTC+1 in March.
  EXPECT_EQ(out["recent"][0]["time"], "2026-03-02 09:05:09");
  EXPECT_EQ(out["recent"][0]["cost"], "$0.0002");
  EXPECT_EQ(out["recent"][0]["duration"], "1234ms");
  EXPECT_EQ(out["recent"][0]["ok"], false);
  EXPECT_EQ(out["recent"][0]["errorMessage"], "HTTP 500");
}

TEST(AiCosts, NoRequestsGiveZeroTilesAndEmptyLists) {
  const json empty = {{"totals", {{"totalCostUsd", 0}, {"totalRequests", 0}, {"totalTokens", 0}}},
                      {"perDay", json::array()},    {"perFeature", json::array()},
                      {"perModel", json::array()},  {"perUser", json::array()}};
  // With zero requests the average would be 0 / 0, so it needs its own outcome.
  const json out = view(empty, json::array());
  EXPECT_EQ(out["tiles"]["average"], "$0.00");
  EXPECT_EQ(out["tiles"]["total"], "$0.00");
  EXPECT_EQ(out["days"], json::array());
  EXPECT_EQ(out["recent"], json::array());
}

}  // namespace
}  // namespace tarvel::aicosts
