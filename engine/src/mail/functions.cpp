#include <string>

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

using mail::detail::decodeAccount;
using mail::detail::decodeAccounts;

Result<Json> threadSummary(const Json& json) {
  Reader args(json);
  const Json& list = args.array("messages");
  std::vector<mail::Message> messages;
  messages.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    messages.push_back(
        mail::detail::decodeMessage(args.element("messages", list, i).requireObject()));
  }
  std::optional<mail::Thread> existing;
  if (args.has("existing")) existing = mail::detail::decodeExistingThread(args.object("existing"));
  auto thread = mail::threadSummary(messages, existing ? &*existing : nullptr);
  if (!thread) return thread.error();
  return mail::detail::encodeThread(thread.value());
}

Result<Json> connectionIdOf(const Json& json) {
  auto id = mail::connectionIdOf(Reader(json).string("id"));
  return id ? Json(std::string(*id)) : Json(nullptr);
}

Result<Json> inActiveMailboxScope(const Json& json) {
  Reader args(json);
  auto thread = args.object("thread");
  return Json(mail::inActiveMailboxScope(thread.string("id"), thread.string("accountId"),
                                         args.string("activeAccountId"),
                                         decodeAccounts(args, "accounts")));
}

Result<Json> inLinkedMailboxScope(const Json& json) {
  Reader args(json);
  auto thread = args.object("thread");
  return Json(mail::inLinkedMailboxScope(thread.string("id"), thread.string("accountId"),
                                         decodeAccounts(args, "accounts")));
}

Result<Json> linkedMailboxes(const Json& json) {
  Reader args(json);
  const Json& list = args.array("accounts");
  Json out = Json::array();
  // Accounts go back whole, with the fields the engine does not read.
  for (std::size_t i : mail::linkedMailboxes(decodeAccounts(args, "accounts"))) {
    out.push_back(list[i]);
  }
  return out;
}

Result<Json> accountShortLabel(const Json& json) {
  return Json(mail::accountShortLabel(decodeAccount(Reader(json).object("account"))));
}

Result<Json> folderForView(const Json& json) {
  Reader args(json);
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

Result<Json> labelMarkers(const Json& json) {
  auto m = mail::labelMarkers(mail::detail::decodeStrings(Reader(json), "labels"));
  return Json{{"newsletter", m.newsletter}, {"automated", m.automated},
              {"bulk", m.bulk()},           {"vip", m.vip},
              {"draft", m.draft},           {"sent", m.sent},
              {"scheduled", m.scheduled}};
}

Result<Json> throttleMessage(const Json& json) {
  auto notice = mail::throttleMessage(Reader(json).string("text"));
  return notice ? Json(*notice) : Json(nullptr);
}

Result<Json> errorText(const Json& json) {
  Reader args(json);
  return Json(mail::errorText(args.optString("message").value_or(""), args.string("fallback")));
}

// bytes + {filename, mimeType, isInline?, contentId?} -> SerializedAttachment
Result<Json> serializeAttachment(Bytes bytes, const Json& json) {
  Reader args(json);
  Json out = {{"filename", args.string("filename")},
              {"mimeType", args.optString("mimeType").value_or("")},
              {"contentBase64", mail::base64Encode(bytes)}};
  if (args.optBoolean("isInline").value_or(false)) {
    out["isInline"] = true;
    auto contentId = args.optString("contentId");
    if (contentId && !contentId->empty()) out["contentId"] = *contentId;
  }
  return out;
}

}  // namespace

void registerMailFunctions(Registry& r) {
  r.add("mail.threadSummary", threadSummary);
  r.add("mail.connectionIdOf", connectionIdOf);
  r.add("mail.inActiveMailboxScope", inActiveMailboxScope);
  r.add("mail.inLinkedMailboxScope", inLinkedMailboxScope);
  r.add("mail.linkedMailboxes", linkedMailboxes);
  r.add("mail.accountShortLabel", accountShortLabel);
  r.add("mail.folderForView", folderForView);
  r.add("mail.acceptsSubfolderRestriction", acceptsSubfolderRestriction);
  r.add("mail.labelUnder", labelUnder);
  r.add("mail.labelMarkers", labelMarkers);
  r.add("mail.throttleMessage", throttleMessage);
  r.add("mail.errorText", errorText);
  r.addBytes("mail.serializeAttachment", serializeAttachment);
}

}  // namespace tarvel::bridge::detail
