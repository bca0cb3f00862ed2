// "/admin/ai-costs/…": what the assistant's model requests cost, from the usage log.
#include "admin.hpp"

namespace tarvel::ls::admin {

namespace {

constexpr std::int64_t kDayMs = 24LL * 60 * 60 * 1000;
// Takes the place of the address when the join finds no user for a log row.
constexpr const char* kDeletedAccount = "(verwijderd account)";

// Costs are stored as whole billionths of a dollar, so the sums in SQL are exact: 450000 becomes
// 0.00045.
double usd(std::int64_t nano) { return static_cast<double>(nano) / 1e9; }

// A missing or empty parameter gives the fallback, which is not itself checked against the range.
std::int64_t queryNumber(const ApiRequest& req, const std::string& name, std::int64_t fallback,
                         std::int64_t min, std::int64_t max) {
  auto text = req.queryValue(name);
  if (!text || text->empty()) return fallback;
  // The order matters: with at most six characters, all digits, stoll can neither throw nor
  // overflow. Signs and spaces are refused as well. For days from 1 to 366, "0" and "367" are
  // errors and "030" is 30.
  if (text->size() > 6 || text->find_first_not_of("0123456789") != std::string::npos ||
      std::stoll(*text) < min || std::stoll(*text) > max)
    throw errors::invalidInput(name + " moet een geheel getal van " + std::to_string(min) +
                               " tot " + std::to_string(max) + " zijn.");
  return std::stoll(*text);
}

// One grouping of the period: label, requests, tokens and cost per group, dearest first.
json grouped(Database& db, const std::string& labelSql, const std::string& groupSql,
             const char* labelName, std::int64_t since) {
  // The label and group texts become part of the statement itself, so they must be fixed texts
  // from the code and never input from a request. Only since is bound as a value.
  json out = json::array();
  // The left join keeps usage whose account is gone, so the groups still add up to the totals. The
  // sort numbers are result columns: cost, then requests, then the label to settle ties.
  auto q = db.prepare("SELECT " + labelSql + ", COUNT(*), SUM(l.prompt_tokens + "
                      "l.completion_tokens), SUM(l.cost_nano_usd) FROM AIUsageLog l "
                      "LEFT JOIN users u ON u.id = l.user_id WHERE l.created_ms >= ? GROUP BY " +
                          groupSql + " ORDER BY 4 DESC, 2 DESC, 1",
                      since);
  while (q.step()) {
    out.push_back({{labelName, q.isNull(0) ? std::string(kDeletedAccount) : q.text(0)},
                   {"requests", q.integer(1)},
                   {"tokens", q.integer(2)},
                   {"costUsd", usd(q.integer(3))}});
  }
  return out;
}

json summary(Database& db, std::int64_t since) {
  return db.read([&](Database& d) {
    // A sum over no rows is NULL, hence the zeros. A query like this without GROUP BY gives
    // exactly one row even on an empty table, so the result of step needs no check.
    auto t = d.prepare("SELECT COUNT(*), COALESCE(SUM(prompt_tokens + completion_tokens), 0), "
                       "COALESCE(SUM(cost_nano_usd), 0) FROM AIUsageLog WHERE created_ms >= ?",
                       since);
    t.step();
    json totals = {{"totalRequests", t.integer(0)},
                   {"totalTokens", t.integer(1)},
                   {"totalCostUsd", usd(t.integer(2))}};
    json perDay = json::array();
    // The first ten characters of the ISO time are its date. Days without requests have no entry,
    // so a chart has to fill those gaps itself.
    auto days = d.prepare("SELECT substr(created_at, 1, 10) AS day, COUNT(*), SUM(cost_nano_usd) "
                          "FROM AIUsageLog WHERE created_ms >= ? GROUP BY day ORDER BY day",
                          since);
    while (days.step())
      perDay.push_back({{"date", days.text(0)},
                        {"requests", days.integer(1)},
                        {"costUsd", usd(days.integer(2))}});
    // perUser groups by user id but shows the address. Usage of missing accounts therefore gets
    // one line per id still stored, and rows without an id share a line, all under the same label.
    return json{{"totals", totals},
                {"perDay", perDay},
                {"perFeature", grouped(d, "l.kind", "l.kind", "kind", since)},
                {"perModel", grouped(d, "l.model", "l.model", "model", since)},
                {"perUser", grouped(d, "u.email", "l.user_id", "email", since)}};
  });
}

// Newest first; the id decides between rows from the same millisecond, which keeps the order
// steady between calls.
json recent(Database& db, std::int64_t limit) {
  return db.read([&](Database& d) {
    json rows = json::array();
    auto q = d.prepare("SELECT l.id, l.created_at, u.email, l.kind, l.model, l.prompt_tokens, "
                       "l.completion_tokens, l.cost_nano_usd, l.duration_ms, l.status, "
                       "l.error_message FROM AIUsageLog l LEFT JOIN users u ON u.id = l.user_id "
                       "ORDER BY l.created_ms DESC, l.id DESC LIMIT ?",
                       limit);
    while (q.step()) {
      // The id goes out as text, because JavaScript clients cannot hold integers above 2^53
      // exactly as numbers.
      json row = {{"id", std::to_string(q.integer(0))},
                  {"createdAt", q.text(1)},
                  {"userEmail", q.isNull(2) ? std::string(kDeletedAccount) : q.text(2)},
                  {"kind", q.text(3)},
                  {"model", q.text(4)},
                  {"promptTokens", q.integer(5)},
                  {"completionTokens", q.integer(6)},
                  {"costUsd", usd(q.integer(7))},
                  {"durationMs", q.integer(8)},
                  {"status", q.text(9)}};
      // The field is left out when there is no message, instead of being sent as null.
      if (!q.isNull(10)) row["errorMessage"] = q.text(10);
      rows.push_back(std::move(row));
    }
    return json{{"rows", rows}};
  });
}

}  // namespace

void addAiCostRoutes(Router& router, AppContext& app) {
  router.add({"GET", "/admin/ai-costs/summary", true, [&app](const ApiRequest& req) {
                // Comes before the parameter is read, so a caller without the right gets the
                // not-found answer even with a faulty number.
                requireOperator(app.db, req);
                std::int64_t days = queryNumber(req, "days", 30, 1, 366);
                // The period counts back from this moment and not from midnight: days=1 is the
                // last 24 hours, which can appear in perDay as two dates.
                return ApiResponse{200, summary(app.db, app.clock.nowMs() - days * kDayMs)};
              }});

  router.add({"GET", "/admin/ai-costs/recent", true, [&app](const ApiRequest& req) {
                requireOperator(app.db, req);
                // Without a limit the last 200 rows are given; 500 is the most one request can ask
                // for.
                return ApiResponse{200, recent(app.db, queryNumber(req, "limit", 200, 1, 500))};
              }});
}

}  // namespace tarvel::ls::admin
