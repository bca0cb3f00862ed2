/*
 * Publishes the draft functions to the bridge's registry, each with a description, the shapes of
 * its input and output, and a handler. The handlers stay thin: they read their arguments through
 * Reader and leave the rules to tarvel::drafts. drafts.load yields the list that drafts.toStore,
 * drafts.asThreads and drafts.asMessages take in turn, all declared with the same draftShape. No
 * handler keeps anything between calls, so the caller holds the drafts.
 */
#include "../bridge/modules.hpp"
#include "../mail/codec.hpp"
#include "tarvel/bridge/args.hpp"
#include "tarvel/drafts/drafts.hpp"

namespace tarvel::bridge::detail {

namespace md = mail::detail;

// Has the same fifteen keys as the storedFields table that drafts.load reads by, with null allowed
// for the same two string fields. A field added to one belongs in the other as well, or loaded
// drafts and this declaration drift apart.
Shape draftShape() {
  const Shape people = array(md::participantShape());
  return object({{"id", string()},
                 {"accountId", string()},
                 {"inReplyToMailId", string().orNull()},
                 {"to", people},
                 {"cc", people},
                 {"bcc", people},
                 {"subject", string()},
                 {"bodyHtml", string()},
                 {"bodyText", string()},
                 {"attachments", array(md::attachmentShape())},
                 {"source", string()},
                 {"aiMetadata", any()},
                 {"scheduledAt", string().orNull()},
                 {"lastSavedAt", string()},
                 {"status", string()}})
      .named("Draft");
}

namespace {

// Fn gets a draft and the output array and pushes what it wants, so one loop serves both filtering
// and converting. Input order is kept, which preserves the newest-first order of drafts.load.
template <class Fn>
Json each(const Json& json, Fn fn) {
  Json out = Json::array();
  for (const auto& d : Reader(json).array("drafts")) fn(d, out);
  return out;
}

// A missing text is handled as an empty one.
Result<Json> load(const Json& json) {
  auto loaded = drafts::readStored(Reader(json).optString("text").value_or(""));
  return Json{{"drafts", std::move(loaded.drafts)}, {"dropped", loaded.dropped}};
}

}  // namespace

void registerDraftFunctions(Registry& r) {
  const Shape list = array(draftShape());
  r.add("drafts.load",
        {"the usable drafts of the stored text, newest first; `dropped` counts unusable entries",
         object({opt("text", string())}), object({{"drafts", list}, {"dropped", integer()}})},
        load);
  // Drafts that fail the test are left out silently; the ones kept are copied unchanged.
  r.add("drafts.toStore",
        {"the drafts written to storage: the user's, editing, ready or scheduled",
         object({{"drafts", list}}), list},
        [](const Json& json) -> Result<Json> {
          return each(json, [](const Json& d, Json& out) {
            if (drafts::stored(d)) out.push_back(d);
          });
        });
  r.add("drafts.asThreads",
        {"each draft as the thread the lists show; with `listedFor` (an account id) only the "
         "drafts the Drafts list shows for it: the user's, being edited, of that account",
         object({{"drafts", list}, opt("listedFor", string())}), array(md::threadSummaryShape())},
        [](const Json& json) -> Result<Json> {
          const auto account = Reader(json).optString("listedFor");
          // Capturing account by reference is fine because each runs the lambda before the handler
          // returns.
          return each(json, [&](const Json& d, Json& out) {
            if (!account || drafts::listedFor(d, *account)) out.push_back(drafts::asThread(d));
          });
        });
  // No filter here: the result has as many messages as there are drafts, in the same order.
  r.add("drafts.asMessages",
        {"each draft as the message the reading view shows", object({{"drafts", list}}),
         array(md::messageShape())},
        [](const Json& json) -> Result<Json> {
          return each(json, [](const Json& d, Json& out) { out.push_back(drafts::asMessage(d)); });
        });
  // `stored` is declared as any because composerAttachments checks it itself: a value that is not
  // an array gives an empty list instead of an error.
  r.add("drafts.attachments",
        {"a draft's stored attachments as the composer's (sizes from the base64 without its "
         "padding); unreadable entries are left out",
         object({{"draftId", string()}, opt("stored", any())}), array(md::attachmentShape())},
        [](const Json& json) -> Result<Json> {
          Reader args(json);
          return drafts::composerAttachments(args.string("draftId"), args.raw("stored"));
        });
  // These names point at data that already exists on users' devices. With another key or database
  // name, code that follows this constant no longer finds what was saved under the old one.
  r.addConstant("draftsStore", "where drafts, their attachments and reminders are kept",
                object({{"draftsKey", string()},
                        {"remindersKey", string()},
                        {"attachmentsDatabase", string()},
                        {"attachmentsVersion", integer()},
                        {"attachmentsStore", string()}}),
                Json{{"draftsKey", "tarvel-drafts-v1"},
                     {"remindersKey", "tarvel-reminders-v1"},
                     {"attachmentsDatabase", "tarvel-compose-attachments-v1"},
                     {"attachmentsVersion", 1},
                     {"attachmentsStore", "byDraft"}});
}

}  // namespace tarvel::bridge::detail
