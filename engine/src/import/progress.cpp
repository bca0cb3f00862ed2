/*
 * Holds the rules of a first mail import: what to show after a poll, when to stop, and which days
 * of the calendar to fetch. importRound takes the tracker of the previous round and returns an
 * updated copy, so the functions depend on their arguments and the local calendar, not on stored
 * state. Times are in milliseconds. Mail progress moves from 10 to 70; the fixed steps cover what
 * follows.
 */
#include "tarvel/import/progress.hpp"

#include <algorithm>
#include <cmath>

#include "tarvel/time/iso.hpp"
#include "tarvel/time/local.hpp"

namespace tarvel::import {
namespace {

constexpr std::string_view kUpdated = "Mailbox bijgewerkt";
constexpr int kFinishedProgress = 70;

// JavaScript's Math.round: halves go up (exact for every double, unlike floor(x + 0.5)).
double jsRound(double x) {
  const double down = std::floor(x);
  return x - down >= 0.5 ? down + 1 : down;
}

// Rounds down for negative values too, where plain division rounds towards zero: -1500 by 1000
// gives -2, not -1.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::string countsText(std::int64_t done, std::int64_t total) {
  return std::to_string(done) + " van " + std::to_string(total);
}

}  // namespace

std::string_view providerLabel(Provider provider) {
  return provider == Provider::Gmail ? "Gmail" : "Outlook";
}

const std::vector<Step>& steps() {
  static const std::vector<Step> kSteps = {
      {"sync", "Mail synchroniseren…", 8},
      {"updated", kUpdated, kFinishedProgress},
      {"calendar", "Agenda synchroniseren…", 76},
      {"calendarDone", "Agenda bijgewerkt", 84},
      {"calendarFailed", "Agenda tijdelijk niet geladen", 80},
      {"cache", "Cache verversen…", 90},
      {"done", "Klaar", 100},
      {"failed", "Synchroniseren mislukt — gebruik “Sync nu” onder Integraties.", 100},
  };
  return kSteps;
}

Round importRound(const Tracker& tracker, const std::optional<ConnectionProgress>& connection,
                  Provider provider, std::int64_t now) {
  // Not listed reads as nothing done and an unknown total.
  const ConnectionProgress c = connection.value_or(ConnectionProgress{});
  // Completion wins over the counts and stall limit, and hands the tracker back unchanged.
  if (c.completed) return {tracker, std::string(kUpdated), kFinishedProgress, std::nullopt, true};
  const std::int64_t done = c.done;
  const std::int64_t total = c.total.value_or(-1);  // counts are >= 0: -1 is unknown
  const std::int64_t seconds = floorDiv(now - tracker.startedAt, 1000);
  // Only growth since the previous round resets the stall clock. lastDone follows the count even
  // when it drops, so 40, 30, 35 counts as progress at 35.
  Tracker next{tracker.startedAt, done,
               done > tracker.lastDone ? std::optional(now) : tracker.lastProgressAt};
  const std::int64_t quietSince = next.lastProgressAt.value_or(next.startedAt);

  // A stall ends the run only when the total is known and above 0. This test must come before the
  // normal progress answer, which would otherwise keep the run going.
  if (now - quietSince > kStallLimitMs && total > 0) {
    return {next,
            "Synchronisatie gepauzeerd — " + countsText(done, total) +
                " geladen. Rest komt later binnen.",
            kFinishedProgress, countsText(done, total) + " berichten", true};
  }
  if (total < 0) {
    return {next,
            "Mailbox voorbereiden — " + std::string(providerLabel(provider)) +
                " wordt afgetast (" + std::to_string(seconds) + "s)…",
            10, std::nullopt, false};
  }
  if (total == 0) return {next, std::string(kUpdated), kFinishedProgress, std::nullopt, true};
  // Maps the share onto 60 points above the base of 10: 50 of 200 gives 15, so progress 25. The
  // cap below holds it at 70 when done exceeds the total.
  const double share = jsRound(static_cast<double>(done) / static_cast<double>(total) * 60);
  return {next,
          "Berichten ophalen — " + countsText(done, total) + " (" + std::to_string(seconds) +
              "s)…",
          10 + static_cast<std::int64_t>(std::min(60.0, share)),
          countsText(done, total) + " berichten", false};
}

Result<CalendarWindow> calendarWindow(std::int64_t now) {
  const auto start = time::localDayAt(now, -14, 0, 0, 0);
  const auto end = time::localDayAt(now, 120, 23, 59, 59);
  if (!start || !end) {
    return Error{time::kInvalidTime, "now is outside the local calendar"};
  }
  auto startText = time::formatIso(*start);
  if (!startText) return startText.error();
  // The end was built to the whole second 23:59:59; 999 ms more reaches the last millisecond of
  // that day.
  auto endText = time::formatIso(*end + 999);
  if (!endText) return endText.error();
  return CalendarWindow{std::move(startText).value(), std::move(endText).value()};
}

std::string calendarStats(std::int64_t items) { return std::to_string(items) + " agenda-items"; }

}  // namespace tarvel::import
