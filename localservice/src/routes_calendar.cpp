// "/calendar/events": the calendar of each of the user's mailbox connections.
#include <memory>

#include "calendar_events.hpp"
#include "routes.hpp"

namespace tarvel::ls {

namespace {

// Absent and unreadable values each get their own message, and both errors pass the parameter name
// along. An empty value counts as present and goes to parseIsoTime.
std::int64_t rangeQuery(const ApiRequest& req, const std::string& name) {
  auto value = req.queryValue(name);
  if (!value) throw ApiError(400, "De parameter " + name + " ontbreekt.", "INVALID_INPUT", name);
  auto ms = parseIsoTime(*value);
  if (!ms) throw ApiError(400, "De parameter " + name + " is geen bestaande tijd.", "INVALID_INPUT", name);
  return *ms;
}

// The connection a request means: the one named (it must be the user's own), else the user's
// first; a made-up or foreign id is as unknown as none.
std::string connectionOf(AppContext& app, const ApiRequest& req) {
  const auto connections = app.connections.list(req.session->userId);
  const auto wanted = req.queryValue("connectionId");
  // With connections a and b, asking for b skips a and returns b, asking for nothing or for an
  // empty id returns a at once, and asking for x runs through the loop to the 404. A user without
  // connections gets that 404 too.
  for (const auto& c : connections) {
    if (!wanted || wanted->empty() || c.id == *wanted) return c.id;
  }
  throw ApiError(404, "Geen agenda gevonden voor deze mailbox.", "NOT_FOUND");
}

// Call this after the store has taken the change, so that a window that reloads on the event finds
// the new state.
void changed(AppContext& app, const ApiRequest& req, const std::string& connectionId,
             const std::string& id, const char* change) {
  app.events.publish(req.session->userId, "calendar.changed",
                     {{"connectionId", connectionId}, {"eventId", id}, {"change", change}});
}

}  // namespace

void addCalendarRoutes(Router& router, AppContext& app) {
  // The handlers outlive this function, so each one keeps its own shared pointer to the one store.
  // They hold app by reference, which means app must outlive the router.
  auto store = std::make_shared<CalendarStore>(app.db);

  // A bare list, sorted by start.
  router.add({"GET", "/calendar/events", true, [&app, store](const ApiRequest& req) {
                const std::int64_t start = rangeQuery(req, "start");
                const std::int64_t end = rangeQuery(req, "end");
                // An empty range, with start equal to end, is refused as well. The difference
                // taken below is therefore positive.
                if (end <= start)
                  throw ApiError(400, "Het einde ligt niet na het begin.", "INVALID_INPUT", "end");
                if (end - start > kMaxCalendarListMs)
                  throw ApiError(400, "Vraag hoogstens 400 dagen agenda tegelijk op.",
                                 "INVALID_INPUT", "end");
                const std::string connection = connectionOf(app, req);
                // Comes after the range and connection checks, so a refused request does not reach
                // the store, and before the list is read, so that whatever it adds is in this
                // answer.
                store->seedOnce(req.session->userId, connection, app.clock.nowMs());
                json items = json::array();
                for (auto& e : store->list(req.session->userId, connection, start, end))
                  items.push_back(std::move(e));
                return ApiResponse{200, items, {}};
              }});

  router.add({"GET", "/calendar/events/:id", true, [&app, store](const ApiRequest& req) {
                auto found = store->get(req.session->userId, req.param("id"));
                if (!found) throw errors::notFound();
                return ApiResponse{200, found->record, {}};
              }});

  router.add({"POST", "/calendar/events", true, [&app, store](const ApiRequest& req) {
                // The body is read first: an event that is refused leaves the store untouched.
                json event = readCalendarEvent(req.body);
                const std::string connection = connectionOf(app, req);
                // A connection whose first request is a create goes through the same seeding as
                // one that is listed first.
                store->seedOnce(req.session->userId, connection, app.clock.nowMs());
                json created = store->create(req.session->userId, connection, std::move(event));
                changed(app, req, connection, created["id"], "created");
                return ApiResponse{201, created, {}};
              }});

  // The changes are laid over the stored event and the whole is checked again, so a move that
  // puts the end before the start is refused like a new event would be.
  router.add({"PATCH", "/calendar/events/:id", true, [&app, store](const ApiRequest& req) {
                auto found = store->get(req.session->userId, req.param("id"));
                if (!found) throw errors::notFound();
                json merged = found->record;
                // A null removes a field and other values replace it whole, nested objects
                // included. A stored {"a":1,"b":2} patched with {"b":null,"c":3} becomes
                // {"a":1,"c":3}.
                for (const auto& [key, value] : req.body.items()) {
                  if (value.is_null()) {
                    merged.erase(key);
                  } else {
                    merged[key] = value;
                  }
                }
                // Dropped after the merge, so neither the stored values nor values from the body
                // reach readCalendarEvent. The event is identified by the path, and a patch cannot
                // move it to another mailbox.
                merged.erase("id");
                merged.erase("mailboxConnectionId");
                auto saved = store->replace(req.session->userId, req.param("id"),
                                            readCalendarEvent(merged));
                // The event was found above but may be gone by the time it is replaced; then
                // nothing is published.
                if (!saved) throw errors::notFound();
                changed(app, req, found->connectionId, req.param("id"), "updated");
                return ApiResponse{200, *saved, {}};
              }});

  router.add({"DELETE", "/calendar/events/:id", true, [&app, store](const ApiRequest& req) {
                // Read before the removal because the published change needs the connection id,
                // which the request does not give. If remove reports false the answer is a 404, so
                // no "deleted" event goes out for it.
                auto found = store->get(req.session->userId, req.param("id"));
                if (!found || !store->remove(req.session->userId, req.param("id")))
                  throw errors::notFound();
                changed(app, req, found->connectionId, req.param("id"), "deleted");
                return ApiResponse{200, {{"ok", true}}, {}};
              }});
}

}  // namespace tarvel::ls
