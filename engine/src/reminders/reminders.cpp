/*
 * Holds the rules for a reminder's state and merges stored, local and server copies. State changes
 * go through transition, which looks them up in kTable; cancelForMove uses it too. Stored text and
 * the server's list both pass through usable first, so the code after it can take id and state as
 * strings. Results are new values: the reminders passed in are not modified.
 */
#include "tarvel/reminders/reminders.hpp"

#include <algorithm>
#include <array>

#include "../bridge/stored.hpp"
#include "fields.hpp"
#include "tarvel/time/iso.hpp"

namespace tarvel::reminders {
namespace {

using nlohmann::json;

struct Row {
  std::string_view from;
  std::string_view to;
  std::string_view reason;  // empty: none belongs to the move
};

// A cancelled reminder can only go back to pending or returned, so changing the kind of
// cancellation takes two moves. The array size must follow the number of rows: a size too large
// would add blank rows.
constexpr std::array<Row, 13> kTable = {{
    {"pending", "returned", ""},
    {"pending", "cancelled-replied", "replied"},
    {"pending", "cancelled-user", "userRemoved"},
    {"pending", "cancelled-deleted", "mailDeleted"},
    {"returned", "cancelled-replied", "replied"},
    {"returned", "cancelled-user", "userRemoved"},
    {"returned", "cancelled-deleted", "mailDeleted"},
    {"cancelled-replied", "pending", ""},
    {"cancelled-user", "pending", ""},
    {"cancelled-deleted", "pending", ""},
    {"cancelled-replied", "returned", ""},
    {"cancelled-user", "returned", ""},
    {"cancelled-deleted", "returned", ""},
}};

// A missing state reads as "", which is neither active nor cancelled and matches no row of the
// table.
std::string stateOf(const json& r) { return r.value("state", ""); }

// The time a copy last changed, when it carries a readable one.
std::optional<std::int64_t> changedAt(const json& r) {
  auto it = r.find("updatedAt");
  if (it == r.end() || !it->is_string()) return std::nullopt;
  auto ms = time::parseIso(it->get_ref<const std::string&>());
  return ms ? std::optional(ms.value()) : std::nullopt;
}

// The later change wins when both copies carry a readable time and the times differ. Otherwise the
// server wins, unless the local copy is active and the server's is cancelled.
bool localWins(const json& local, const json& server) {
  const auto l = changedAt(local);
  const auto s = changedAt(server);
  if (l && s && *l != *s) return *l > *s;
  return isActive(stateOf(local)) && isCancelled(stateOf(server));
}

// Copies with every field usable and a known state; the rest counted as dropped.
bridge::detail::StoredList usable(bridge::detail::StoredList list) {
  // Counts while erasing, so `dropped` adds unknown states to the entries already refused when the
  // list was read.
  std::erase_if(list.entries, [&](const json& r) {
    const bool unknown = !isState(r["state"].get_ref<const std::string&>());
    list.dropped += unknown ? 1 : 0;
    return unknown;
  });
  return list;
}

}  // namespace

bool isSeed(std::string_view id) { return id.starts_with(kSeedPrefix); }
bool isActive(std::string_view state) { return state == "pending" || state == "returned"; }
// A prefix test, wider than isState, which accepts only the three exact cancelled names.
bool isCancelled(std::string_view state) { return state.starts_with("cancelled"); }
bool isState(std::string_view state) {
  return isActive(state) || state == "cancelled-replied" || state == "cancelled-user" ||
         state == "cancelled-deleted";
}

Result<json> transition(const json& reminder, std::string_view to,
                        const std::optional<std::string>& reason, std::string_view nowIso) {
  const std::string from = stateOf(reminder);
  const bool legal = std::any_of(kTable.begin(), kTable.end(), [&](const Row& row) {
    // Without a reason, only the two states have to match. With one, it must be the row's own:
    // pending to returned with "replied" is refused, because that row has none.
    return row.from == from && row.to == to && (!reason || row.reason == *reason);
  });
  if (!legal) {
    return Error{kIllegalTransition,
                 "Illegal reminder transition: " + from + " → " + std::string(to)};
  }
  json out = reminder;
  out["state"] = to;
  out["updatedAt"] = nowIso;
  // Cancelling stamps time and reason, with null when no reason was given. Leaving a cancelled
  // state clears both, so no old reason stays on an active reminder; pending to returned touches
  // neither.
  if (isCancelled(to)) {
    out["cancelledAt"] = nowIso;
    out["cancelReason"] = reason ? json(*reason) : json(nullptr);
  } else if (isCancelled(from)) {
    out["cancelledAt"] = nullptr;
    out["cancelReason"] = nullptr;
  }
  return out;
}

Loaded readStored(std::string_view text) {
  auto list = usable(bridge::detail::readStoredList(text, detail::storedFields()));
  Loaded out;
  // Seeds skipped below are not counted as dropped, since they are usable entries.
  out.dropped = list.dropped;
  for (auto& r : list.entries) {
    // Seeds belong to the demo and are added afresh; they are never stored.
    if (!isSeed(r["id"].get_ref<const std::string&>())) out.reminders.push_back(std::move(r));
  }
  return out;
}

// Starts from the local reminders without seeds and works the server's list into them by id.
// Reminders known only locally stay but are not put in sendBack.
Hydrated hydrate(const std::vector<json>& local, const json& serverBody) {
  Hydrated out;
  for (const auto& r : local) {
    if (!isSeed(r.value("id", ""))) out.reminders.push_back(r);
  }
  const json* list = serverBody.is_object() && serverBody.contains("reminders")
                         ? &serverBody["reminders"]
                         : nullptr;
  // Without a "reminders" field in the answer the local copies stand as they are.
  if (list == nullptr) return out;
  for (auto& server : usable(bridge::detail::conformList(*list, detail::storedFields())).entries) {
    const auto& id = server["id"].get_ref<const std::string&>();
    if (isSeed(id)) continue;
    // Searches the growing result, so an id that occurs twice in the answer is merged with its
    // first copy and not added again.
    auto mine = std::find_if(out.reminders.begin(), out.reminders.end(),
                             [&](const json& r) { return r.value("id", "") == id; });
    if (mine == out.reminders.end()) {
      out.reminders.push_back(std::move(server));
    } else if (localWins(*mine, server)) {
      // The winning copy stays in the result too; sendBack gets a duplicate for the service.
      out.sendBack.push_back(*mine);
    } else {
      *mine = std::move(server);
    }
  }
  return out;
}

// Touches only active reminders with source "auto" on this thread; those set by hand stay. Returns
// the changed copies alone, so the caller must put them back by id.
std::vector<json> cancelForMove(const std::vector<json>& reminders, std::string_view threadId,
                                Move move, std::string_view nowIso) {
  const bool trash = move == Move::Trash;
  std::vector<json> changed;
  for (const auto& r : reminders) {
    if (r.value("source", "") != "auto" || r.value("targetId", "") != threadId ||
        !isActive(stateOf(r))) {
      continue;
    }
    // State and reason must form a pair that kTable holds, because a refused transition is skipped
    // without an error.
    auto next = transition(r, trash ? "cancelled-deleted" : "cancelled-user",
                           std::string(trash ? "mailDeleted" : "userRemoved"), nowIso);
    if (next) changed.push_back(std::move(next).value());
  }
  return changed;
}

}  // namespace tarvel::reminders
