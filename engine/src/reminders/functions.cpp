/*
 * Offers the reminder operations as named bridge functions that take and return JSON. An adapter
 * reads its arguments through Reader, calls the reminders code and passes back the result or its
 * error; registerReminderFunctions ties it to a name, a description and its shapes. The adapters
 * keep nothing between calls and do not read the clock: the caller supplies `now`.
 */
#include "../bridge/modules.hpp"
#include "codec.hpp"
#include "tarvel/bridge/args.hpp"
#include "tarvel/demo/mailbox.hpp"
#include "tarvel/reminders/reminders.hpp"
#include "tarvel/time/iso.hpp"

namespace tarvel::bridge::detail {
namespace {

namespace rem = tarvel::reminders;
using rem::detail::reminderShape;

// Formatting can fail, so callers check the result before they use the time as a stamp.
Result<std::string> nowIso(const Reader& args) { return time::formatIso(args.integer("now")); }

// Copies the array, because the reminders functions take a vector and not a JSON list.
std::vector<Json> list(const Reader& args, std::string_view field) {
  const Json& l = args.array(field);
  return {l.begin(), l.end()};
}

// Does not judge the move itself: rem::transition decides, and its error goes back unchanged.
Result<Json> transition(const Json& json) {
  Reader args(json);
  auto now = nowIso(args);
  if (!now) return now.error();
  auto next = rem::transition(args.object("reminder").value(), args.string("to"),
                              args.optString("reason"), now.value());
  if (!next) return next.error();
  return std::move(next).value();
}

// Seeds come first and the stored reminders follow. readStored leaves out stored entries with a
// seed id, so a seed cannot appear twice, and `dropped` counts stored entries only.
Result<Json> load(const Json& json) {
  Reader args(json);
  Json reminders = Json::array();
  if (args.boolean("withSeeds")) {
    auto seeds = demo::seedReminders(args.integer("now"));
    if (!seeds) return seeds.error();
    reminders = std::move(seeds).value();
  }
  auto loaded = rem::readStored(args.optString("text").value_or(""));
  for (auto& r : loaded.reminders) reminders.push_back(std::move(r));
  return Json{{"reminders", std::move(reminders)}, {"dropped", loaded.dropped}};
}

// The service's answer is passed on unread; rem::hydrate looks for the list in it and leaves out
// unusable entries.
Result<Json> hydrate(const Json& json) {
  Reader args(json);
  auto merged = rem::hydrate(list(args, "local"), args.raw("body"));
  return Json{{"reminders", std::move(merged.reminders)}, {"sendBack", std::move(merged.sendBack)}};
}

Result<Json> cancelForMove(const Json& json) {
  Reader args(json);
  auto now = nowIso(args);
  if (!now) return now.error();
  const std::string move = args.string("move");
  // Text other than "trash" or "spam" falls through to Archive, so the move names listed at
  // registration must be kept in step with this choice. Archive and spam cancel in the same way.
  const auto kind = move == "trash"  ? rem::Move::Trash
                    : move == "spam" ? rem::Move::Spam
                                     : rem::Move::Archive;
  return Json(
      rem::cancelForMove(list(args, "reminders"), args.string("threadId"), kind, now.value()));
}

Result<Json> toStore(const Json& json) {
  Json out = Json::array();
  for (const auto& r : Reader(json).array("reminders")) {
    // Reads the id by reference as a string and throws on another type; reminderShape declares it
    // as a string.
    if (!rem::isSeed(r["id"].get_ref<const std::string&>())) out.push_back(r);
  }
  return out;
}

}  // namespace

// The names given here are what callers use, and the shapes must agree with what the adapters
// read: an argument declared with opt needs an adapter that copes without it, as load does for
// `text`.
void registerReminderFunctions(Registry& r) {
  const Shape reminders = array(reminderShape());
  r.add("reminders.transition",
        {"the reminder moved to `to` (stamped updatedAt = now); IllegalReminderTransition for "
         "a move the table does not hold or a reason that does not belong to it",
         object({{"reminder", reminderShape()},
                 {"to", rem::detail::stateShape()},
                 opt("reason", listed({"replied", "userRemoved", "mailDeleted"})),
                 {"now", integer()}}),
         reminderShape()},
        transition);
  r.add("reminders.load",
        {"the demo seeds (withSeeds: no signed-in user) and the usable stored reminders of the "
         "stored text; `dropped` counts unusable entries",
         object({opt("text", string()), {"withSeeds", boolean()}, {"now", integer()}}),
         object({{"reminders", reminders}, {"dropped", integer()}})},
        load);
  // `body` is declared as any value, so that one bad reminder in the answer is dropped during the
  // merge instead of being ruled out by the declared shape.
  r.add("reminders.hydrate",
        {"the local reminders merged with the service's answer `body` ({reminders}); "
         "`sendBack`: local copies that won, to be sent to the service",
         object({{"local", reminders}, opt("body", any())}),
         object({{"reminders", reminders}, {"sendBack", reminders}})},
        hydrate);
  r.add("reminders.cancelForMove",
        {"the active automatic reminders of a thread that moved, cancelled (archive and spam: "
         "userRemoved, trash: mailDeleted); only the changed ones",
         object({{"reminders", reminders},
                 {"threadId", string()},
                 {"move", listed({"archive", "spam", "trash"})},
                 {"now", integer()}}),
         reminders},
        cancelForMove);
  r.add("reminders.toStore",
        {"the reminders that are written to storage (no demo seeds)",
         object({{"reminders", reminders}}), reminders},
        toStore);
}

}  // namespace tarvel::bridge::detail
