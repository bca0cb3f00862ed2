/*
 * Checks the operator right, records what operators do and applies the address named at start,
 * with the is_admin column of users as the deciding value. requireOperator turns a session into an
 * Operator, which recheckOperator and audit accept inside a later write. nameOperator has no
 * session behind it and therefore writes its audit row without an actor.
 */
#include "admin.hpp"

#include "text_rules.hpp"

namespace tarvel::ls::admin {

// The right is read from the database at each call and not from the session, so a withdrawn right
// counts from the next request on.
Operator requireOperator(Database& db, const ApiRequest& req) {
  if (!req.session) throw errors::notSignedIn();
  auto found = db.read([&](Database& d) -> std::optional<Operator> {
    auto q = d.prepare("SELECT email FROM users WHERE id = ? AND is_admin = 1", req.session->userId);
    if (!q.step()) return std::nullopt;
    return Operator{req.session->userId, q.text(0)};
  });
  if (!found) throw errors::notFound();
  return *found;
}

void recheckOperator(Database& db, const Operator& actor) {
  if (!db.prepare("SELECT 1 FROM users WHERE id = ? AND is_admin = 1", actor.id).step())
    throw errors::notFound();
}

// Opens no write of its own, so the row belongs to the write the caller is in. Addresses are
// stored next to the ids and stay readable without the users table. An empty detail is stored as
// NULL.
void audit(Database& db, const Clock& clock, const Operator* actor, std::string_view action,
           std::optional<std::int64_t> targetId, const std::string& targetEmail,
           std::string_view detail) {
  std::optional<std::int64_t> actorId;
  std::optional<std::string> actorEmail;
  if (actor) {
    actorId = actor->id;
    actorEmail = actor->email;
  }
  db.prepare("INSERT INTO admin_audit (at, actor_id, actor_email, action, target_id, target_email, "
             "detail) VALUES (?, ?, ?, ?, ?, ?, ?)",
             isoTime(clock.nowMs()), actorId, actorEmail, action, targetId, targetEmail,
             detail.empty() ? std::optional<std::string>() : std::string(detail))
      .run();
}

void nameOperator(Database& db, const Clock& clock, const std::string& email) {
  // An empty address and one that cannot be folded both give no key: the earlier name is still
  // cleared, and nobody new is named.
  auto key = email.empty() ? std::nullopt : caseFoldKey(email);
  db.write([&](Database& d) {
    // Only the address of this start counts; one named at an earlier start is not any more.
    d.prepare("DELETE FROM named_operators").run();
    if (!key) return;
    d.prepare("INSERT INTO named_operators (email_key) VALUES (?)", *key).run();
    auto q = d.prepare("SELECT id, email FROM users WHERE email_key = ? AND is_admin = 0", *key);
    // An account that is already an operator is not found, so restarting with the same address
    // adds no second grant to the audit table.
    if (!q.step()) return;
    const std::int64_t id = q.integer(0);
    const std::string address = q.text(1);
    d.prepare("UPDATE users SET is_admin = 1 WHERE id = ?", id).run();
    audit(d, clock, nullptr, "grant", id, address, "start option");
  });
}

}  // namespace tarvel::ls::admin

namespace tarvel::ls {

void addAdminRoutes(Router& router, AppContext& app) {
  admin::addUserAdminRoutes(router, app);
  admin::addAiCostRoutes(router, app);
}

}  // namespace tarvel::ls
