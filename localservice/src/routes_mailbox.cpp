// Connected mailboxes: "/auth/connections", manual sync and the Outlook calendar.
#include <algorithm>

#include "routes.hpp"
#include "sample_mailbox.hpp"

namespace tarvel::ls {

namespace {

// The longest calendar range one request may ask for.
constexpr std::int64_t kMaxCalendarRangeMs = 400LL * 24 * 3600 * 1000;

// An unknown provider is answered as not found, like a path that does not exist, before any store
// is asked.
std::string providerParam(const ApiRequest& req) {
  const std::string& provider = req.param("provider");
  if (!isMailProvider(provider)) throw errors::notFound();
  return provider;
}

// Makes "connectionId=" mean the same as leaving the parameter out, so callers need to test for
// one case of absence.
std::optional<std::string> nonEmptyQuery(const ApiRequest& req, const std::string& name) {
  auto value = req.queryValue(name);
  if (value && value->empty()) return std::nullopt;
  return value;
}

// The result is in milliseconds, the unit in which the range check below compares.
std::int64_t timeQuery(const ApiRequest& req, const std::string& name) {
  auto value = req.queryValue(name);
  if (!value) throw errors::invalidInput("De parameter " + name + " ontbreekt.");
  auto ms = parseIsoTime(*value);
  if (!ms) throw errors::invalidInput("De parameter " + name + " is geen geldige tijd.");
  return *ms;
}

// Fields without a value are left out instead of sent as null, so a reader must test whether they
// are there.
json toJson(const MailboxConnection& c) {
  json item = {{"id", c.id}, {"provider", c.provider}, {"email", c.email}};
  if (c.displayName) item["displayName"] = *c.displayName;
  if (c.lastSyncedAt) item["lastSyncedAt"] = *c.lastSyncedAt;
  if (c.initialSyncCompletedAt) item["initialSyncCompletedAt"] = *c.initialSyncCompletedAt;
  if (c.initialSyncMessagesDone) item["initialSyncMessagesDone"] = *c.initialSyncMessagesDone;
  // The exception: this field is present in each item and is null while the total is unknown,
  // which keeps unknown apart from 0. Both branches are wrapped in json because the conditional
  // needs one common type.
  item["initialSyncMessagesTotal"] =
      c.initialSyncMessagesTotal ? json(*c.initialSyncMessagesTotal) : json(nullptr);
  if (c.hasCalendarScope) item["hasCalendarScope"] = *c.hasCalendarScope;
  return item;
}

// connectionErrors is an array even when there are no problems. A problem that belongs to no
// single mailbox goes out with its message alone.
json toJson(const SyncReport& report) {
  json problems = json::array();
  for (const auto& p : report.problems) {
    json item = json::object();
    if (p.connectionId) item["connectionId"] = *p.connectionId;
    if (p.email) item["email"] = *p.email;
    item["message"] = p.message;
    problems.push_back(std::move(item));
  }
  return {{"threadsUpserted", report.threadsUpserted},
          {"mailsUpserted", report.mailsUpserted},
          {"connectionErrors", problems}};
}

}  // namespace

void addMailboxRoutes(Router& router, AppContext& app) {
  // The handlers capture this reference, which names the store inside app and not a local object,
  // so it stays valid after this function returns as long as app lives.
  ConnectionStore& connections = app.connections;

  router.add({"GET", "/auth/connections", true, [&connections](const ApiRequest& req) {
                json items = json::array();
                for (const auto& c : connections.list(req.session->userId))
                  items.push_back(toJson(c));
                return ApiResponse{200, {{"items", items}}, {}};
              }});

  // Only the user's own connections: someone else's id is as unknown as a made-up one.
  router.add({"DELETE", "/auth/connections/by-id/:id", true, [&connections](const ApiRequest& req) {
                if (!connections.remove(req.session->userId, req.param("id")))
                  throw errors::notFound();
                return ApiResponse{200, {{"ok", true}}, {}};
              }});

  router.add({"POST", "/mail/sync/:provider", true, [&connections](const ApiRequest& req) {
                std::string provider = providerParam(req);
                auto report = connections.sync(req.session->userId, provider,
                                               nonEmptyQuery(req, "connectionId"));
                // An empty report means not found. Problems inside a report do not fail the
                // request: they travel in a 200 under connectionErrors.
                if (!report) throw errors::notFound();
                return ApiResponse{200, toJson(*report), {}};
              }});

  // A bare list: the import screen counts the body's items.
  router.add({"GET", "/calendar/outlook/events", true, [&connections](const ApiRequest& req) {
                std::int64_t start = timeQuery(req, "start");
                std::int64_t end = timeQuery(req, "end");
                if (end <= start) throw errors::invalidInput("Het einde ligt niet na het begin.");
                // The limit is 34,560,000,000 ms, and a range of exactly 400 days still passes.
                // The check above has already ruled out a negative difference.
                if (end - start > kMaxCalendarRangeMs)
                  throw errors::invalidInput("Vraag hoogstens 400 dagen agenda tegelijk op.");
                auto wanted = nonEmptyQuery(req, "connectionId");
                json items = json::array();
                // Keeps "no such mailbox" apart from "no events": a matching mailbox with an empty
                // calendar answers 200 with an empty list. The id of a mailbox of another provider
                // ends in the 404, since the loop sees Outlook connections only.
                bool any = false;
                for (const auto& c : connections.ofProvider(req.session->userId, "outlook")) {
                  if (wanted && c.id != *wanted) continue;
                  any = true;
                  for (auto& event : outlookEvents({c.id, c.email, c.displayName}, start, end))
                    items.push_back(std::move(event));
                }
                if (!any) throw ApiError(404, "Geen Outlook-mailbox gekoppeld.", "NOT_FOUND");
                // Events were added mailbox by mailbox, so they still have to be merged by time.
                // The comparison is on text, which equals time order only while startAt has one
                // format and one offset throughout. Each event must have startAt as a string.
                // Events with equal starts keep the order of their mailboxes.
                std::stable_sort(items.begin(), items.end(), [](const json& a, const json& b) {
                  return a["startAt"].get<std::string>() < b["startAt"].get<std::string>();
                });
                return ApiResponse{200, items, {}};
              }});
}

}  // namespace tarvel::ls
