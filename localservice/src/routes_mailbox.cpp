// Connected mailboxes: "/auth/connections", manual sync, folder counts and the Outlook calendar.
#include <algorithm>

#include "routes.hpp"
#include "sample_mailbox.hpp"

namespace tarvel::ls {

namespace {

// The longest calendar range one request may ask for.
constexpr std::int64_t kMaxCalendarRangeMs = 400LL * 24 * 3600 * 1000;

std::string providerParam(const ApiRequest& req) {
  const std::string& provider = req.param("provider");
  if (!isMailProvider(provider)) throw errors::notFound();
  return provider;
}

std::optional<std::string> nonEmptyQuery(const ApiRequest& req, const std::string& name) {
  auto value = req.queryValue(name);
  if (value && value->empty()) return std::nullopt;
  return value;
}

std::int64_t timeQuery(const ApiRequest& req, const std::string& name) {
  auto value = req.queryValue(name);
  if (!value) throw errors::invalidInput("De parameter " + name + " ontbreekt.");
  auto ms = parseIsoTime(*value);
  if (!ms) throw errors::invalidInput("De parameter " + name + " is geen geldige tijd.");
  return *ms;
}

}  // namespace

void addMailboxRoutes(Router& router, AppContext& app) {
  ConnectionStore& connections = app.connections;

  router.add({"GET", "/auth/connections", true, [&connections](const ApiRequest& req) {
                return ApiResponse{200, {{"items", connections.list(req.session->userId)}}, {}};
              }});

  // Only the user's own connections: someone else's id is as unknown as a made-up one.
  router.add({"DELETE", "/auth/connections/by-id/:id", true, [&connections](const ApiRequest& req) {
                if (!connections.remove(req.session->userId, req.param("id")))
                  throw errors::notFound();
                return ApiResponse{200, {{"ok", true}}, {}};
              }});

  router.add({"POST", "/mail/sync/:provider", true, [&connections](const ApiRequest& req) {
                std::string provider = providerParam(req);
                return ApiResponse{200,
                                   connections.sync(req.session->userId, provider,
                                                    nonEmptyQuery(req, "connectionId")),
                                   {}};
              }});

  router.add(
      {"GET", "/mail/debug/folder-counts", true, [&connections](const ApiRequest& req) {
         auto provider = nonEmptyQuery(req, "provider");
         if (provider && !isMailProvider(*provider))
           throw errors::invalidInput("Onbekende provider: kies gmail of outlook.");
         return ApiResponse{200, connections.folderCounts(req.session->userId, provider), {}};
       }});

  // A bare list: the import screen counts the body's items.
  router.add({"GET", "/calendar/outlook/events", true, [&connections](const ApiRequest& req) {
                std::int64_t start = timeQuery(req, "start");
                std::int64_t end = timeQuery(req, "end");
                if (end <= start) throw errors::invalidInput("Het einde ligt niet na het begin.");
                if (end - start > kMaxCalendarRangeMs)
                  throw errors::invalidInput("Vraag hoogstens 400 dagen agenda tegelijk op.");
                auto wanted = nonEmptyQuery(req, "connectionId");
                json items = json::array();
                bool any = false;
                for (const auto& c : connections.ofProvider(req.session->userId, "outlook")) {
                  if (wanted && c.id != *wanted) continue;
                  any = true;
                  for (auto& event : outlookEvents({c.id, c.email, c.displayName}, start, end))
                    items.push_back(std::move(event));
                }
                if (!any) throw ApiError(404, "Geen Outlook-mailbox gekoppeld.", "NOT_FOUND");
                std::stable_sort(items.begin(), items.end(), [](const json& a, const json& b) {
                  return a["startAt"].get<std::string>() < b["startAt"].get<std::string>();
                });
                return ApiResponse{200, items, {}};
              }});
}

}  // namespace tarvel::ls
