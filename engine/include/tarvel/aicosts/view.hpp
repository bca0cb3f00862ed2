#pragma once
// The AI cost screen's figures: money and counts as the screen writes them, the bars of the
// charts, and the recent requests' local times, from the service's summary and recent rows.

#include <nlohmann/json.hpp>
#include <string>

namespace tarvel::aicosts {

// "$" and 4 decimals above 0 and below 0.01, else 2 ("$0.0040", "$12.50"); "$0.00" when the value
// is not a finite number. Ties round up, as JavaScript's toFixed does.
std::string money(double usd);
// Rounded half up and grouped by thousands with commas ("1,234,567").
std::string count(double value);
// A bar's width in percent: max(2, value / highest × 100), the highest counting as at least 0.0001.
double barPercent(double value, double highest);
// Everything the screen shows for a period: tiles, day bars, the three groupings with their
// share bars, and the recent rows. `summary` and `recent` are the service's answers as declared.
nlohmann::json view(const nlohmann::json& summary, const nlohmann::json& recent);

}  // namespace tarvel::aicosts
