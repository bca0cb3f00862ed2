/*
 * Adds up the bytes one user takes in the database and builds the 507 error for a full quota.
 * Neither function compares the total with the limit; that is left to the caller.
 */
#include "storage_quota.hpp"

#include <string>

namespace tarvel::ls {

std::int64_t storedBytes(Database& db, std::int64_t userId) {
  // length() counts characters on text, hence the casts to BLOB to get bytes. SUM over no rows is
  // NULL and would make the whole total NULL, so each part falls back to 0.
  auto row = db.prepare(
      "SELECT "
      "COALESCE((SELECT SUM(length(CAST(m.body_html AS BLOB)) + length(CAST(m.body_text AS BLOB)) "
      "+ length(CAST(m.search_text AS BLOB))) FROM mail_messages m JOIN connections c ON "
      "c.id = m.connection_id WHERE c.user_id = ?1), 0) + "
      "COALESCE((SELECT SUM(length(a.content)) FROM mail_attachments a JOIN mail_messages m ON "
      "m.id = a.message_id JOIN connections c ON c.id = m.connection_id WHERE c.user_id = ?1), 0) + "
      "COALESCE((SELECT SUM(length(CAST(record AS BLOB))) FROM reminders WHERE user_id = ?1), 0)",
      userId);
  return row.step() ? row.integer(0) : 0;
}

ApiError quotaExceeded(std::int64_t quotaBytes) {
  return ApiError(507,
                  "Je opslagruimte bij de Tarvel-service is vol (" +
                      std::to_string(quotaBytes / (1024 * 1024)) +
                      " MB). Verwijder mail met grote bijlagen en probeer het opnieuw.",
                  "QUOTA_EXCEEDED");
}

}  // namespace tarvel::ls
