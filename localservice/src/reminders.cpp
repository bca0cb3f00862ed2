/*
 * Validates reminder records and stores them as JSON text, one row per user and id. readReminder
 * builds a new object from known fields instead of storing the request as it came, so unknown keys
 * are not kept. ReminderStore does no checks itself and relies on put receiving such a record.
 */
#include "reminders.hpp"

#include "body_reader.hpp"

namespace tarvel::ls {

namespace {

// An ISO time rewritten to the one form, so stored times compare as text.
std::optional<std::string> readTime(const BodyReader& body, std::string_view key, bool required) {
  // When required, the optional always holds a value and a bad time throws, so readReminder may
  // dereference the result for required keys.
  auto text = required ? std::optional(body.text(key)) : body.optionalText(key);
  if (!text) return std::nullopt;
  auto ms = parseIsoTime(*text);
  if (!ms) {
    throw ApiError(400, "Het veld ‘" + body.pathOf(key) + "’ is geen geldige tijd.",
                   "INVALID_INPUT", body.pathOf(key));
  }
  return isoTime(*ms);
}

json orNull(const std::optional<std::string>& value) { return value ? json(*value) : json(nullptr); }

}  // namespace

json readReminder(const json& raw, const std::string& id, std::int64_t nowMs) {
  BodyReader body(raw);
  // The length is counted in bytes, and a bad id is answered as not found rather than as invalid
  // input.
  if (id.empty() || id.size() > 200) throw errors::notFound();
  // The body may leave the id out, but one that is present must equal the id argument, which is
  // the one stored.
  if (auto own = body.optionalText("id"); own && *own != id) {
    throw ApiError(400, "Het id in het verzoek hoort bij een andere herinnering.", "INVALID_INPUT",
                   "id");
  }
  // These keys are always in the record, with null for optional ones that have no value.
  json out = {
      {"id", id},
      {"targetType", body.oneOf("targetType", {"thread"})},
      {"targetId", body.text("targetId")},
      {"returnAt", *readTime(body, "returnAt", true)},
      {"condition", body.oneOf("condition", {"ifNoReply", "always"})},
      {"source", body.oneOf("source", {"manual", "auto"})},
      {"createdAt", *readTime(body, "createdAt", true)},
      {"cancelledAt", orNull(readTime(body, "cancelledAt", false))},
      {"cancelReason", orNull(body.optionalOneOf("cancelReason", {"replied", "userRemoved", "mailDeleted"}))},
      {"autoDraftId", orNull(body.optionalText("autoDraftId"))},
      {"reminderText", orNull(body.optionalText("reminderText"))},
      {"state", body.oneOf("state", {"pending", "returned", "cancelled-replied", "cancelled-user",
                                     "cancelled-deleted"})},
      {"updatedAt", readTime(body, "updatedAt", false).value_or(isoTime(nowMs))},
  };
  if (auto c = body.optionalInteger("confidence", 0, 100)) out["confidence"] = *c;
  // From here on a key missing from the request stays missing from the record. raw.contains is
  // also true for a key sent as null, so an explicit null is kept as null.
  for (const char* key : {"autoReason", "autoMethod", "awaitedRecipientEmail"})
    if (body.has(key) || raw.contains(key)) out[key] = orNull(body.optionalText(key));
  if (body.has("autoFeedback") || raw.contains("autoFeedback"))
    out["autoFeedback"] = orNull(body.optionalOneOf("autoFeedback", {"accurate", "not-needed"}));
  if (auto n = body.optionalInteger("followUpSentCount", 0, 1000)) out["followUpSentCount"] = *n;
  if (raw.contains("lastFollowUpSentAt"))
    out["lastFollowUpSentAt"] = orNull(readTime(body, "lastFollowUpSentAt", false));
  return out;
}

std::vector<json> ReminderStore::list(std::int64_t userId) {
  return db_.read([&](Database& db) {
    std::vector<json> out;
    auto rows = db.prepare("SELECT record FROM reminders WHERE user_id = ? ORDER BY id", userId);
    while (rows.step()) out.push_back(json::parse(rows.text(0)));
    return out;
  });
}

// Replaces an existing record whole, without merging fields. The reminder must hold "id" and
// "updatedAt" as strings; updatedAt is copied into its own column beside the JSON.
void ReminderStore::put(std::int64_t userId, const json& reminder) {
  db_.write([&](Database& db) {
    db.prepare("INSERT INTO reminders (user_id, id, record, updated_at) VALUES (?, ?, ?, ?) "
               "ON CONFLICT(user_id, id) DO UPDATE SET record = excluded.record, "
               "updated_at = excluded.updated_at",
               userId, reminder["id"].get<std::string>(), reminder.dump(),
               reminder["updatedAt"].get<std::string>())
        .run();
  });
}

}  // namespace tarvel::ls
