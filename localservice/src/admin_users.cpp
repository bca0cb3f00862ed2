// "/admin/users": the operators' list of accounts, granting and withdrawing the operator right,
// and deleting an account with everything it owns.
#include <algorithm>
#include <vector>

#include "admin.hpp"
#include "body_reader.hpp"
#include "text_rules.hpp"
#include "validation.hpp"

namespace tarvel::ls::admin {

namespace {

// Used when the request names no take, or an empty one.
constexpr std::int64_t kDefaultTake = 50;
// Bounds the rows put into one answer, not the rows read: listUsers loads the accounts first and
// cuts the page afterwards.
constexpr std::int64_t kMaxTake = 500;
// Counted in code points after trimming, so a composed "ä" counts once although UTF-8 needs two
// bytes for it.
constexpr size_t kMaxQueryLength = 200;

struct UserRow {
  std::int64_t id = 0;
  std::string email;
  std::optional<std::string> displayName;
  bool isAdmin = false;
  std::int64_t accountCount = 0;
  std::string createdAt;
};

// The column order is a contract with readRow, which reads by position, and the trailing space
// lets callers append WHERE or ORDER BY. Counting in a subquery keeps accounts without a mailbox
// in the list, with 0.
constexpr const char* kRowColumns =
    "SELECT u.id, u.email, u.display_name, u.is_admin, u.created_at, "
    "(SELECT COUNT(*) FROM connections c WHERE c.user_id = u.id) FROM users u ";

// Fills UserRow by position. Column 5 comes before column 4 because the struct declares
// accountCount ahead of createdAt; reordering the struct or kRowColumns means changing this line
// too.
UserRow readRow(const Statement& q) {
  return {q.integer(0), q.text(1), q.optionalText(2), q.integer(3) != 0, q.integer(5), q.text(4)};
}

// The id goes out as a string of digits, the form idFrom takes back from a path. An account
// without a display name has no displayName key at all, rather than a null.
json toJson(const UserRow& row) {
  json out = {{"id", std::to_string(row.id)},       {"email", row.email},
              {"isAdmin", row.isAdmin},             {"accountCount", row.accountCount},
              {"createdAt", row.createdAt}};
  if (row.displayName) out["displayName"] = *row.displayName;
  return out;
}

std::optional<UserRow> findRow(Database& db, std::int64_t id) {
  auto q = db.prepare(std::string(kRowColumns) + "WHERE u.id = ?", id);
  if (!q.step()) return std::nullopt;
  return readRow(q);
}

// COUNT without GROUP BY yields exactly one row, so the result of step() needs no test. Callers
// run this inside their write, next to the change that depends on it.
std::int64_t operatorCount(Database& db) {
  auto q = db.prepare("SELECT COUNT(*) FROM users WHERE is_admin = 1");
  q.step();
  return q.integer(0);
}

// Ids in paths are the decimal ids the list hands out; anything else names nobody.
std::int64_t idFrom(const ApiRequest& req) {
  const std::string& text = req.param("id");
  // Eighteen digits stay below the 64-bit limit of about 9.2e18, so stoll cannot overflow. A
  // malformed id gets the same 404 as an unknown one.
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
    throw errors::notFound();
  return std::stoll(text);
}

std::int64_t queryNumber(const ApiRequest& req, const std::string& name, std::int64_t fallback,
                         std::int64_t min, std::int64_t max) {
  auto text = req.queryValue(name);
  if (!text || text->empty()) return fallback;
  // The length test comes first, so stoll only sees numbers that fit. Values out of range are
  // refused, not clamped: for take, "0" and "501" fail on the bounds and "-5" on its minus sign.
  if (text->size() > 9 || text->find_first_not_of("0123456789") != std::string::npos ||
      std::stoll(*text) < min || std::stoll(*text) > max)
    throw errors::invalidInput(name + " moet een geheel getal van " + std::to_string(min) +
                               " tot " + std::to_string(max) + " zijn.");
  return std::stoll(*text);
}

// A conflict with the current state rather than bad input, hence 409. Withdrawing and deleting
// differ in text but share the code.
ApiError lastOperator(const std::string& message) {
  return ApiError(409, message, "LAST_OPERATOR");
}

// Address and name compared as addresses are: composed and case-folded, so "ÄNN" finds "änn".
bool matches(const UserRow& row, const std::string& foldedQuery) {
  if (foldedQuery.empty()) return true;
  // A field without a fold key just does not match; it does not fail the whole list.
  auto email = caseFoldKey(row.email);
  if (email && email->find(foldedQuery) != std::string::npos) return true;
  auto name = row.displayName ? caseFoldKey(*row.displayName) : std::nullopt;
  return name && name->find(foldedQuery) != std::string::npos;
}

// Filters here instead of in SQL because matches() compares fold keys. The search term and page
// bounds are checked before the database is read.
json listUsers(Database& db, const ApiRequest& req) {
  std::string q = trim(req.queryValue("q").value_or(""));
  if (codePointLength(q) > kMaxQueryLength) throw errors::invalidInput("De zoekterm is te lang.");
  auto folded = caseFoldKey(q);
  if (!folded) throw errors::invalidInput("De zoekterm bevat ongeldige tekens.");
  const std::int64_t take = queryNumber(req, "take", kDefaultTake, 1, kMaxTake);
  const std::int64_t skip = queryNumber(req, "skip", 0, 0, 100000000);

  std::vector<UserRow> all = db.read([](Database& d) {
    std::vector<UserRow> rows;
    // The id breaks ties between equal creation times, so rows keep their place from one page to
    // the next.
    auto stmt = d.prepare(std::string(kRowColumns) + "ORDER BY u.created_at, u.id");
    while (stmt.step()) rows.push_back(readRow(stmt));
    return rows;
  });
  json rows = json::array();
  std::int64_t total = 0;
  std::int64_t admins = 0;
  for (const auto& row : all) {
    // Counted before the filter, so the operator figure covers the whole installation whatever the
    // search term.
    if (row.isAdmin) ++admins;
    if (!matches(row, *folded)) continue;
    // At this point total is the index of this match. With skip 100 and take 50, matches 100 to
    // 149 are returned, while counting goes on to the end for the full total.
    if (total >= skip && total < skip + take) rows.push_back(toJson(row));
    ++total;
  }
  // The outer total counts the matches, for paging; the one in stats counts the accounts without
  // the filter.
  return {{"rows", rows},
          {"total", total},
          {"stats", {{"total", static_cast<std::int64_t>(all.size())}, {"admins", admins}}}};
}

json changeRight(AppContext& app, const Operator& actor, std::int64_t id, bool grant) {
  return app.db.write([&](Database& db) {
    recheckOperator(db, actor);
    auto row = findRow(db, id);
    if (!row) throw errors::notFound();
    // Repeating a grant or withdrawal changes nothing and leaves no audit entry. Past this line a
    // withdrawal concerns a current operator, so a count of 1 means this very account.
    if (row->isAdmin == grant) return toJson(*row);
    // Counted inside the write, so two operators withdrawing each other cannot both succeed.
    if (!grant && operatorCount(db) <= 1)
      throw lastOperator("Er moet minstens één beheerder blijven.");
    db.prepare("UPDATE users SET is_admin = ? WHERE id = ?", grant, id).run();
    audit(db, app.clock, &actor, grant ? "grant" : "withdraw", id, row->email);
    // The row was read before the update, so the answer needs the new value set by hand.
    row->isAdmin = grant;
    return toJson(*row);
  });
}

// Every table with an owner column loses that owner's rows: what references the account or its
// mailboxes without a cascade goes too. The usage log keeps its rows without the owner.
void deleteOwnedRows(Database& db, std::int64_t id) {
  // Gathered first, because the user_id pass below removes the connections rows that link a
  // mailbox to its owner.
  std::vector<std::string> connectionIds;
  {
    auto q = db.prepare("SELECT id FROM connections WHERE user_id = ?", id);
    while (q.step()) connectionIds.push_back(q.text(0));
  }
  // Asks the schema at run time, so a new table with such a column is covered without a change
  // here. The names are collected in full before a delete starts.
  auto tablesWith = [&db](const char* column) {
    std::vector<std::string> names;
    auto q = db.prepare("SELECT m.name FROM sqlite_master m, pragma_table_info(m.name) p "
                        "WHERE m.type = 'table' AND p.name = ? AND m.name != 'AIUsageLog'",
                        column);
    while (q.step()) names.push_back(q.text(0));
    return names;
  };
  // Table names come from this program's own schema, never from a request.
  auto quoted = [](const std::string& name) { return "\"" + name + "\""; };
  for (const auto& table : tablesWith("connection_id")) {
    // The mailboxes themselves carry user_id and go in the next pass, once the rows naming them by
    // connection_id are gone.
    if (table == "connections") continue;
    for (const auto& conn : connectionIds)
      db.prepare("DELETE FROM " + quoted(table) + " WHERE connection_id = ?", conn).run();
  }
  for (const auto& table : tablesWith("user_id"))
    db.prepare("DELETE FROM " + quoted(table) + " WHERE user_id = ?", id).run();
  db.prepare("DELETE FROM users WHERE id = ?", id).run();
}

// The checks, the deletion and the audit entry share one write. If it throws, the account's
// streams are left open, since ending them comes after it.
void deleteUser(AppContext& app, const Operator& actor, std::int64_t id) {
  app.db.write([&](Database& db) {
    recheckOperator(db, actor);
    auto row = findRow(db, id);
    if (!row) throw errors::notFound();
    if (row->isAdmin && operatorCount(db) <= 1)
      throw lastOperator("Het laatste beheerdersaccount kan niet worden verwijderd.");
    deleteOwnedRows(db, id);
    // Uses the address from the row read earlier; by now the account can no longer be looked up.
    audit(db, app.clock, &actor, "delete", id, row->email);
  });
  // Its sessions went with the account; its open change streams end now, not at the next event.
  app.events.endUserStreams(id);
}

}  // namespace

// The handlers keep a reference to app, so it must outlive the router. Each one calls
// requireOperator before it looks at the id, the query or the body.
void addUserAdminRoutes(Router& router, AppContext& app) {
  router.add({"GET", "/admin/users", true, [&app](const ApiRequest& req) {
                requireOperator(app.db, req);
                return ApiResponse{200, listUsers(app.db, req)};
              }});

  router.add({"PATCH", "/admin/users/:id", true, [&app](const ApiRequest& req) {
                Operator actor = requireOperator(app.db, req);
                std::int64_t id = idFrom(req);
                auto isAdmin = BodyReader(req.body).optionalBoolean(
                    "isAdmin", "isAdmin moet waar of onwaar zijn.");
                // An absent flag is refused instead of being read as false, which would withdraw
                // the right.
                if (!isAdmin) throw errors::invalidInput("Geef aan of dit account beheerder is (isAdmin).");
                return ApiResponse{200, {{"user", changeRight(app, actor, id, *isAdmin)}}};
              }});

  router.add({"DELETE", "/admin/users/:id", true, [&app](const ApiRequest& req) {
                Operator actor = requireOperator(app.db, req);
                deleteUser(app, actor, idFrom(req));
                return ApiResponse{200, {{"ok", true}}};
              }});
}

}  // namespace tarvel::ls::admin
