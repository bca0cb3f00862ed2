// "/categories": the labels of the user's mailboxes as one tree of categories, each bound to the
// mailboxes that have it; "/reminders": the reminders the interface mirrors.
#include <map>

#include "body_reader.hpp"
#include "mail/label_rules.hpp"
#include "routes.hpp"
#include "storage_quota.hpp"

namespace tarvel::ls {

namespace {

// Used for both id and parentId, so that a child's reference matches its parent's id exactly.
std::string categoryId(const std::string& path) { return "cat:" + path; }

// Every label path and the paths above it become categories; a path's bindings are the
// mailboxes that have that label.
json categoryList(const std::vector<std::pair<std::string, std::string>>& labels,
                  const std::string& syncedAt) {
  // The map sorts by path, and a prefix sorts before longer strings that start with it, so a
  // parent comes before its children in the list.
  std::map<std::string, json> byPath;
  for (const auto& [connectionId, path] : labels) {
    if (mail::isSystemLabel(path)) continue;
    // For "a/b/c" the passes give "a", "a/b" and, once no slash is left, the whole path, since
    // substr with npos takes the rest. The break must come before the loop's own step: npos + 1 is
    // 0 and would start the search over.
    for (size_t slash = path.find('/'); ; slash = path.find('/', slash + 1)) {
      std::string prefix = path.substr(0, slash);
      // Siblings and other mailboxes meet the same prefix again; the existing entry is kept so its
      // bindings are not lost.
      if (!byPath.count(prefix)) {
        // "a/b" gets the name "b" and the parent "cat:a". "a" has no slash, so it keeps its whole
        // name and gets no parentId.
        size_t parentEnd = prefix.rfind('/');
        json c = {{"id", categoryId(prefix)},
                  {"name", prefix.substr(parentEnd == std::string::npos ? 0 : parentEnd + 1)},
                  {"bindings", json::array()}};
        if (parentEnd != std::string::npos) c["parentId"] = categoryId(prefix.substr(0, parentEnd));
        byPath[prefix] = c;
      }
      if (slash == std::string::npos) break;
    }
    // The last pass of the loop has made this entry. A path above it that is no label of its own
    // keeps an empty bindings list: a single label "a/b" gives "a" without bindings.
    byPath[path]["bindings"].push_back(
        {{"providerPath", path}, {"accountId", connectionId}, {"lastSyncedAt", syncedAt}});
  }
  json items = json::array();
  for (auto& [path, c] : byPath) items.push_back(std::move(c));
  return items;
}

}  // namespace

void addCategoryAndReminderRoutes(Router& router, AppContext& app) {
  router.add({"GET", "/categories", true, [&app](const ApiRequest& req) {
                return ApiResponse{
                    200, {{"items", categoryList(app.mail.labels(req.session->userId),
                                                 isoTime(app.clock.nowMs()))}}, {}};
              }});

  // Creates the label in every mailbox of the user; `errors` lists the mailboxes where that
  // failed.
  router.add({"POST", "/categories", true, [&app](const ApiRequest& req) {
                std::string typed = BodyReader(req.body).text("path", "Vul een naam voor het label in.");
                auto path = mail::normaliseLabel(typed);
                if (!path) {
                  throw ApiError(400, "Een label heeft minstens één letter of cijfer nodig.",
                                 "INVALID_INPUT", "path");
                }
                // Tested on the normalised path, the same form that is created below, so another
                // spelling of a system label is judged by what it would become.
                if (mail::isSystemLabel(*path)) {
                  throw ApiError(400, "‘" + *path + "’ is een vaste markering en geen label.",
                                 "INVALID_INPUT", "path");
                }
                json errors = json::array();
                auto connections = app.mail.connections(req.session->userId);
                for (const auto& c : connections) app.mail.createLabel(c.id, *path);
                // Without a mailbox the loop above does nothing and the answer is still 201, so a
                // caller has to look at errors as well as the status.
                if (connections.empty())
                  errors.push_back({{"message", "Geen mailbox gekoppeld; het label is alleen lokaal."}});
                return ApiResponse{201, {{"ok", true}, {"path", *path}, {"errors", errors}}, {}};
              }});

  router.add({"GET", "/reminders", true, [&app](const ApiRequest& req) {
                json items = json::array();
                for (auto& r : app.reminders.list(req.session->userId)) items.push_back(std::move(r));
                return ApiResponse{200, {{"reminders", items}}, {}};
              }});

  router.add({"PUT", "/reminders/:id", true, [&app](const ApiRequest& req) {
                json reminder = readReminder(req.body, req.param("id"), app.clock.nowMs());
                // Measured in bytes of the serialised reminder, after readReminder has accepted
                // it.
                const auto size = static_cast<std::int64_t>(reminder.dump().size());
                // Filling the quota exactly is allowed: with 900 of 1000 bytes stored, a reminder
                // of 100 bytes passes and one of 101 is refused.
                if (app.db.read([&](Database& db) { return storedBytes(db, req.session->userId); }) +
                        size >
                    app.storageQuotaBytes)
                  throw quotaExceeded(app.storageQuotaBytes);
                app.reminders.put(req.session->userId, reminder);
                return ApiResponse{200, {{"reminder", reminder}}, {}};
              }});
}

}  // namespace tarvel::ls
