/*
 * Offers the mail logic on the bridge as named functions from JSON to JSON. registerMailFunctions
 * ties each name to a description, an argument shape, a result shape and a handler; the handler
 * decodes its arguments, calls the function in the mail namespace and encodes the answer. Some
 * handlers read raw JSON values directly and count on arguments that fit the declared shape, since
 * the JSON library throws on another type. Handlers that take a list of threads, ids or label sets
 * give one result per item in input order, so a caller can match them by index.
 */
#include <string>

#include "../accounts/codec.hpp"
#include "../bridge/modules.hpp"
#include "codec.hpp"
#include "tarvel/bridge/args.hpp"
#include "tarvel/mail/attachments.hpp"
#include "tarvel/mail/errors.hpp"
#include "tarvel/mail/folders.hpp"
#include "tarvel/mail/ids.hpp"
#include "tarvel/mail/labels.hpp"
#include "tarvel/mail/mailbox.hpp"
#include "tarvel/mail/thread_summary.hpp"

namespace tarvel::bridge::detail {
namespace {

using accounts::detail::accountShape;
using accounts::detail::decodeAccount;
using accounts::detail::decodeAccounts;
namespace md = mail::detail;

// {threads: [{messages, existing?}]} -> one summary per thread, in order.
Result<Json> threadSummaries(const Json& json) {
  Reader args(json);
  const Json& threads = args.array("threads");
  Json out = Json::array();
  for (std::size_t t = 0; t < threads.size(); ++t) {
    const Reader thread = args.element("threads", threads, t);
    const Json& list = thread.array("messages");
    // An empty thread stops the call here with the path of the field in the message, so
    // mail::threadSummary gets at least one message.
    if (list.empty()) throw ArgumentError(thread.pathOf("messages") + " must not be empty");
    std::vector<mail::Message> messages;
    messages.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      messages.push_back(md::decodeMessage(thread.element("messages", list, i)));
    }
    // Declared outside the `if` because the summary call below takes a pointer into it; without
    // `existing` that pointer is null.
    std::optional<mail::Thread> existing;
    if (thread.has("existing")) existing = md::decodeExistingThread(thread.object("existing"));
    auto summary = mail::threadSummary(messages, existing ? &*existing : nullptr);
    // The first thread that fails ends the whole call with its error, and the summaries built so
    // far are dropped.
    if (!summary) return summary.error();
    out.push_back(md::encodeThread(summary.value()));
  }
  return out;
}

Result<Json> connectionIds(const Json& json) {
  Json out = Json::array();
  for (const auto& id : Reader(json).raw("ids")) {
    // connectionIdOf returns a view into the id, which get_ref reads in place from the input; the
    // next line copies it into a string of its own.
    auto connection = mail::connectionIdOf(id.get_ref<const std::string&>());
    // An id without a connection keeps its place as null. Leaving it out would shift the later
    // results against their ids.
    out.push_back(connection ? Json(std::string(*connection)) : Json(nullptr));
  }
  return out;
}

// Runs `inScope(id, accountId)` over {threads: [{id, accountId}]}.
template <class InScope>
Json eachThread(const Reader& args, InScope inScope) {
  Json out = Json::array();
  for (const auto& t : args.raw("threads")) {
    // The thread id is copied into a ThreadId, while the account id is passed as a reference into
    // the input JSON and holds only as long as that does.
    out.push_back(inScope(mail::ThreadId(t.at("id").get<std::string>()),
                          t.at("accountId").get_ref<const std::string&>()));
  }
  return out;
}

Result<Json> inActiveMailboxScope(const Json& json) {
  Reader args(json);
  // The accounts are decoded once for all threads. The callback below captures them by reference,
  // which works because eachThread calls it before it returns.
  const auto accounts = decodeAccounts(args, "accounts");
  const std::string active = args.string("activeAccountId");
  return eachThread(args, [&](const mail::ThreadId& id, const std::string& accountId) {
    return mail::inActiveMailboxScope(id, accountId, active, accounts);
  });
}

Result<Json> inLinkedMailboxScope(const Json& json) {
  Reader args(json);
  const auto accounts = decodeAccounts(args, "accounts");
  // No active account plays a part here, so the callback needs only the accounts.
  return eachThread(args, [&](const mail::ThreadId& id, const std::string& accountId) {
    return mail::inLinkedMailboxScope(id, accountId, accounts);
  });
}

Result<Json> linkedMailboxes(const Json& json) {
  Reader args(json);
  // Kept beside the decoded accounts because the answer is cut from this raw list.
  const Json& list = args.array("accounts");
  Json out = Json::array();
  // Accounts go back whole, with the fields the engine does not read.
  for (std::size_t i : mail::linkedMailboxes(decodeAccounts(args, "accounts"))) {
    // The index comes from the decoded accounts but is used on the raw list, so decodeAccounts
    // must keep one entry per account in the same order.
    out.push_back(list[i]);
  }
  return out;
}

Result<Json> accountShortLabel(const Json& json) {
  return Json(mail::accountShortLabel(decodeAccount(Reader(json).object("account"))));
}

Result<Json> folderForView(const Json& json) {
  Reader args(json);
  // The default folder is filled in here, so mail::folderForView needs no case for a missing one.
  // It returns a string of its own, so the temporary arguments may end with this statement.
  return Json(mail::folderForView(
      args.string("view"), args.optString("browseFolder").value_or(mail::kDefaultBrowseFolder)));
}

Result<Json> acceptsSubfolderRestriction(const Json& json) {
  return Json(mail::acceptsSubfolderRestriction(Reader(json).string("folder")));
}

Result<Json> labelUnder(const Json& json) {
  Reader args(json);
  return Json(mail::labelUnder(args.string("label"), args.string("path")));
}

// {labelSets: [[label]]} -> the markers of each set, in order.
Result<Json> labelMarkers(const Json& json) {
  Json out = Json::array();
  for (const auto& set : Reader(json).raw("labelSets")) {
    // The set is copied into a vector of strings; a label of another type makes the conversion
    // throw.
    auto m = mail::labelMarkers(set.get<std::vector<std::string>>());
    // `bulk` comes from a method of the markers, where the other keys copy a field. The keys must
    // stay equal to those of the LabelMarkers shape registered below.
    out.push_back({{"newsletter", m.newsletter},
                   {"automated", m.automated},
                   {"bulk", m.bulk()},
                   {"vip", m.vip},
                   {"draft", m.draft},
                   {"sent", m.sent},
                   {"scheduled", m.scheduled}});
  }
  return out;
}

Result<Json> throttleMessage(const Json& json) {
  // The text goes in untrimmed here, so leading space hides the prefixed form; errorText trims
  // before it makes the same check.
  auto notice = mail::throttleMessage(Reader(json).string("text"));
  return notice ? Json(*notice) : Json(nullptr);
}

Result<Json> errorText(const Json& json) {
  Reader args(json);
  // A missing message counts as an empty one and so leads to the fallback, which is required.
  return Json(mail::errorText(args.optString("message").value_or(""), args.string("fallback")));
}

// bytes + {filename, mimeType, isInline?, contentId?} -> SerializedAttachment
Result<Json> serializeAttachment(Bytes bytes, const Json& json) {
  Reader args(json);
  // A missing mimeType becomes an empty string instead of being left out, because the result shape
  // requires the key.
  Json out = {{"filename", args.string("filename")},
              {"mimeType", args.optString("mimeType").value_or("")},
              {"contentBase64", mail::base64Encode(bytes)}};
  // Both optional keys belong to inline attachments: when isInline is false or absent, a given
  // contentId is left out too.
  if (args.optBoolean("isInline").value_or(false)) {
    out["isInline"] = true;
    auto contentId = args.optString("contentId");
    // An empty contentId is dropped, so the key is present only with a usable value.
    if (contentId && !contentId->empty()) out["contentId"] = *contentId;
  }
  return out;
}

}  // namespace

// Adds each mail function to the registry. The shapes describe what the handlers above read and
// write, so a changed key must change in both places; the compiler does not compare them.
void registerMailFunctions(Registry& r) {
  // Shared by several entries below, so that a change in the account or thread shape reaches them
  // together.
  const Shape accounts = array(accountShape());
  const Shape threads = array(object({{"id", md::threadIdShape()}, {"accountId", string()}}));
  r.add("mail.threadSummaries",
        {"the summary of each thread from its messages (times in the canonical form); `existing` "
         "lends id, accountId, subject, aiSummary, isMuted, folder and userActionType",
         object({{"threads", array(object({{"messages", array(md::summaryMessageShape())},
                                           opt("existing", md::existingSummaryShape())}))}}),
         array(md::threadSummaryShape())},
        threadSummaries);
  // The result allows null because the handler writes null for an id without a connection.
  r.add("mail.connectionIds",
        {"the connection id inside each service id; null for drafts, demo ids and other kinds",
         object({{"ids", array(string())}}), array(string().orNull())},
        connectionIds);
  r.add("mail.inActiveMailboxScope",
        {"for each thread: part of the active account's mail",
         object({{"threads", threads}, {"activeAccountId", string()}, {"accounts", accounts}}),
         array(boolean())},
        inActiveMailboxScope);
  r.add("mail.inLinkedMailboxScope",
        {"for each thread: part of a linked mailbox, the demo or a local draft",
         object({{"threads", threads}, {"accounts", accounts}}), array(boolean())},
        inLinkedMailboxScope);
  // The result has the argument's shape, since the handler returns elements of the input list
  // unchanged.
  r.add("mail.linkedMailboxes",
        {"the accounts with a mailbox connection, or all of them when none has one",
         object({{"accounts", accounts}}), accounts},
        linkedMailboxes);
  r.add("mail.accountShortLabel",
        {"the domain of the address in lower case, else the name, else the address, else "
         "\"Account\"",
         object({{"account", accountShape()}}), string()},
        accountShortLabel);
  r.add("mail.folderForView",
        {"the list folder a view reads; `browseFolder` serves \"outlook-inbox-subfolders\"",
         object({{"view", string()}, opt("browseFolder", string())}), string()},
        folderForView);
  r.add("mail.acceptsSubfolderRestriction",
        {"whether the folder takes a subfolder restriction", object({{"folder", string()}}),
         boolean()},
        acceptsSubfolderRestriction);
  r.add("mail.labelUnder",
        {"the label is `path` or lies under it", object({{"label", string()}, {"path", string()}}),
         boolean()},
        labelUnder);
  r.add(
      "mail.labelMarkers",
      {"the special markers of each set of labels", object({{"labelSets", array(array(string()))}}),
       array(object({{"newsletter", boolean()},
                     {"automated", boolean()},
                     {"bulk", boolean()},
                     {"vip", boolean()},
                     {"draft", boolean()},
                     {"sent", boolean()},
                     {"scheduled", boolean()}})
                 .named("LabelMarkers"))},
      labelMarkers);
  r.add("mail.throttleMessage",
        {"the calm notice for an Outlook throttling error text, or null",
         object({{"text", string()}}), string().orNull()},
        throttleMessage);
  r.add("mail.errorText",
        {"the throttle notice, else the trimmed message when not empty, else the fallback",
         object({opt("message", string()), {"fallback", string()}}), string()},
        errorText);
  // Registered through addBytes because its handler takes the raw bytes as a separate argument
  // ahead of the JSON.
  r.addBytes("mail.serializeAttachment",
             {"the bytes as base64 with the attachment's fields",
              object({{"filename", string()},
                      opt("mimeType", string()),
                      opt("isInline", boolean()),
                      opt("contentId", string())}),
              object({{"filename", string()},
                      {"mimeType", string()},
                      {"contentBase64", string()},
                      opt("isInline", boolean()),
                      opt("contentId", string())})
                  .named("SerializedAttachment")},
             serializeAttachment);
}

}  // namespace tarvel::bridge::detail
