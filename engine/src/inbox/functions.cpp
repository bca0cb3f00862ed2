/*
 * Exposes the inbox rules to callers that speak JSON. The wrappers read their arguments through
 * Reader, call the matching function in tarvel::inbox and turn its result back into JSON; an empty
 * optional becomes null or a bad_arguments error, depending on the function.
 * registerInboxFunctions ties each wrapper to a name, a description and the shapes of its input
 * and output, and publishes the timing constants. The wrappers keep no state, so calls may come in
 * any order, but a change to a wrapper's JSON has to be matched in the shape registered for it.
 */
#include "../bridge/modules.hpp"
#include "tarvel/bridge/args.hpp"
#include "tarvel/inbox/inbox.hpp"

namespace tarvel::bridge::detail {
namespace {

namespace ib = tarvel::inbox;

Json noticeJson(const ib::Notice& n) {
  return Json{{"text", n.text}, {"durationMs", n.durationMs}};
}

Shape noticeShape() {
  return object({{"text", string()}, {"durationMs", integer()}}).named("InboxNotice");
}

// An ordinary text is not an error here: the empty optional becomes JSON null, which is why the
// result is registered as string().orNull().
Result<Json> throttleMessage(const Json& json) {
  auto text = ib::throttleMessage(Reader(json).string("text"));
  return text ? Json(*text) : Json(nullptr);
}

// An absent error counts as an empty text, and ib::errorText then answers with the fallback. A
// caller can thus pass on a failure that carried no message.
Result<Json> errorText(const Json& json) {
  Reader args(json);
  return Json(ib::errorText(args.optString("error").value_or(""), args.string("fallback")));
}

// Without an error text no waiting time can be read from it, so the delay follows from `failed`
// alone: 0 gives 3000 ms, 1 gives 6000 ms, 2 gives 12000 ms.
Result<Json> retryDelay(const Json& json) {
  Reader args(json);
  return Json(ib::retryDelayMs(args.optString("error").value_or(""),
                               static_cast<int>(args.integer("failed"))));
}

Result<Json> actionTexts(const Json& json) {
  Reader args(json);
  auto action = ib::actionNamed(args.string("action"));
  // Has to come before the dereference below, since actionNamed returns an empty optional for a
  // name it does not know.
  if (!action) return Error{"bad_arguments", "unknown action"};
  // The caller supplies `now`, so the same arguments give the same undoId each time.
  auto t = ib::actionTexts(*action, args.string("threadId"), args.optString("subject"),
                           args.integer("now"));
  return Json{{"operation", t.operation},
              {"backgroundLabel", t.backgroundLabel},
              {"undoId", t.undoId},
              {"undoDescription", t.undoDescription},
              {"success", noticeJson(t.success)},
              {"failureFallback", t.failureFallback}};
}

// Hands over the report as raw JSON; the rule itself reads the fields and fills in defaults for
// absent ones.
Result<Json> newsletterNotice(const Json& json) {
  return Json(ib::newsletterNotice(Reader(json).raw("report")));
}

Result<Json> nextThread(const Json& json) {
  Reader args(json);
  std::vector<std::string> ids;
  // get<std::string>() throws on an element that is not a string, so this relies on `ids` holding
  // strings, as the registered shape says.
  for (const auto& id : args.array("ids")) ids.push_back(id.get<std::string>());
  auto next = ib::nextThread(ids, args.string("current"));
  // Null tells the caller that there is no thread to move to: `current` is not in the list or is
  // its sole entry.
  return next ? Json(*next) : Json(nullptr);
}

Result<Json> undoPlan(const Json& json) { return Json(ib::undoPlan(Reader(json).string("from"))); }

// The whole argument object goes to the rule, because the fields that matter depend on `kind`. An
// empty result means that no branch there knows the kind.
Result<Json> notice(const Json& json) {
  auto n = ib::notice(json);
  if (!n) return Error{"bad_arguments", "unknown notice"};
  return noticeJson(*n);
}

Result<Json> actionBar(const Json& json) { return ib::actionBar(json); }

}  // namespace

void registerInboxFunctions(Registry& r) {
  // These names are also spelled out in actionNamed, in the rows of ib::actionTexts and, apart
  // from spamNewsletter, in bulkNotice. A new action has to be added in those places as well;
  // bulkNotice would otherwise give it the newsletter wording.
  const Shape action = listed({"archive", "trash", "spam", "spamNewsletter"});
  r.add("inbox.throttleMessage",
        {"the Dutch notice for an Outlook throttling text (OUTLOOK_THROTTLED:<s>:…, "
         "ApplicationThrottled, request limit, (429)); null for any other text",
         object({{"text", string()}}), string().orNull()},
        throttleMessage);
  // `error` is optional but `fallback` is required, so that there is a text to show when the error
  // is absent or blank.
  r.add("inbox.errorText",
        {"what a failure shows: the throttling notice, else the trimmed error text, else the "
         "fallback",
         object({opt("error", string()), {"fallback", string()}}), string()},
        errorText);
  r.add("inbox.retryDelay",
        {"milliseconds before the next attempt after failed attempt `failed` (from 0): the "
         "seconds the service names (at least 1 s), else 3 s doubling; never above 60 s",
         object({opt("error", string()), {"failed", integer()}}), integer()},
        retryDelay);
  r.add("inbox.actionTexts",
        {"operation, background label, undo id and description, success notice and failure "
         "fallback of an action on a thread (a missing subject reads \"Mail\")",
         object({{"action", action},
                 {"threadId", string()},
                 opt("subject", string()),
                 {"now", integer()}}),
         object({{"operation", action},
                 {"backgroundLabel", string()},
                 {"undoId", string()},
                 {"undoDescription", string()},
                 {"success", noticeShape()},
                 {"failureFallback", string()}})
             .named("InboxActionTexts")},
        actionTexts);
  // Supplies the text that inbox.actionTexts leaves empty for spamNewsletter, whose wording
  // depends on how the unsubscribe went.
  r.add("inbox.newsletterNotice",
        {"the notice after a report as advertising, with what became of the unsubscribe",
         object({{"report",
                  object({opt("unsubscribeAttempted", boolean()), opt("unsubscribeOk", boolean()),
                          opt("unsubscribeDetail", string())})
                      .open()}}),
         string()},
        newsletterNotice);
  r.add("inbox.nextThread",
        {"the id after `current` in `ids`, else the one before, else null",
         object({{"ids", array(string())}, {"current", string()}}), string().orNull()},
        nextThread);
  r.add("inbox.undoPlan",
        {"the moves that undo an action taken in folder `from`: restore, then back to the "
         "archive, the trash or spam when it came from there",
         object({{"from", string()}}), array(listed({"restore", "archive", "trash", "spam"}))},
        undoPlan);
  // The kinds mirror the branches of ib::notice, so a new one needs an entry in both.
  // `description` belongs to undone, `error` to undoFailed and failure, `fallback` to failure,
  // `label` to throttled, `path` to labelDrop and `count` to both label kinds. The fields from
  // `operation` on are for bulk.
  r.add("inbox.notice",
        {"a fixed notice of triage: its text and how long it shows",
         object({{"kind",
                  listed({"nothingToUndo", "undone", "undoFailed", "failure", "draftDeleted",
                          "pinned", "unpinned", "throttled", "labelMenu", "labelDrop", "bulk"})},
                 opt("description", string()),
                 opt("error", string()),
                 opt("fallback", string()),
                 opt("label", string()),
                 opt("path", string()),
                 opt("count", integer()),
                 opt("operation", action),
                 opt("ok", integer()),
                 opt("failed", integer()),
                 opt("unsubscribed", integer()),
                 opt("unsubscribeFailed", integer())}),
         noticeShape()},
        notice);
  r.add("inbox.actionBar",
        {"the buttons of the thread action bar, in order, for a thread in `view`",
         object({{"view", string()},
                 opt("localDraft", boolean()),
                 opt("pinned", boolean()),
                 opt("taskProvider", string()),
                 opt("reminder", object({{"source", string()}, {"state", string()}}).open())}),
         array(object({{"id",
                        listed({"editDraft", "archive", "pin", "reminder", "schedule", "label",
                                "compose", "reply", "forward", "task", "returnNow",
                                "removeReminder", "unfollow", "spam", "spamNewsletter", "trash"})},
                       {"label", string()},
                       {"title", string()},
                       opt("key", string()),
                       opt("tooltip", string()),
                       opt("danger", boolean())})
                   .named("ActionBarButton"))},
        actionBar);
  // The shape and the value list the same eleven keys and must be changed together. Apart from the
  // store key, the values come from the constants in tarvel::inbox, so callers need no copies of
  // these numbers.
  r.addConstant("inboxRules", "the store's place and the times and limits of triage",
                object({{"storeKey", string()},
                        {"storeVersion", integer()},
                        {"holdMs", integer()},
                        {"quietMs", integer()},
                        {"settleMs", integer()},
                        {"throttleQuietMs", integer()},
                        {"refetchGapMs", integer()},
                        {"maxAttempts", integer()},
                        {"bulkMarkMs", integer()},
                        {"bulkGapMs", integer()},
                        {"undoLimit", integer()}}),
                Json{{"storeKey", "tarvel-inbox"},
                     {"storeVersion", ib::kStoreVersion},
                     {"holdMs", ib::kHoldMs},
                     {"quietMs", ib::kQuietMs},
                     {"settleMs", ib::kSettleMs},
                     {"throttleQuietMs", ib::kThrottleQuietMs},
                     {"refetchGapMs", ib::kRefetchGapMs},
                     {"maxAttempts", ib::kMaxAttempts},
                     {"bulkMarkMs", ib::kBulkMarkMs},
                     {"bulkGapMs", ib::kBulkGapMs},
                     {"undoLimit", ib::kUndoLimit}});
}

}  // namespace tarvel::bridge::detail
