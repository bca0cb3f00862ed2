#include "codec.hpp"

namespace tarvel::mail::detail {

using bridge::ArgumentError;
using bridge::Reader;
using nlohmann::json;

Participant decodeParticipant(const Reader& r) { return {r.string("email"), r.optString("name")}; }

std::vector<std::string> decodeStrings(const Reader& r, std::string_view field) {
  const json& arr = r.array(field);
  std::vector<std::string> out;
  out.reserve(arr.size());
  for (std::size_t i = 0; i < arr.size(); ++i) {
    if (!arr[i].is_string()) {
      throw ArgumentError(r.pathOf(field) + "[" + std::to_string(i) + "] must be a string");
    }
    out.push_back(arr[i].get<std::string>());
  }
  return out;
}

Message decodeMessage(const Reader& r) {
  Message m;
  m.id = r.string("id");
  m.accountId = r.optString("accountId").value_or("");
  m.threadId = r.optString("threadId").value_or("");
  m.from = decodeParticipant(r.object("from"));
  const json& to = r.array("to", true);
  m.to.reserve(to.size());
  for (std::size_t i = 0; i < to.size(); ++i) {
    m.to.push_back(decodeParticipant(r.element("to", to, i).requireObject()));
  }
  m.subject = r.optString("subject").value_or("");
  m.bodyText = r.optString("bodyText").value_or("");
  m.attachmentCount = r.array("attachments", true).size();
  m.receivedAt = r.string("receivedAt");
  m.status = r.optString("status");
  if (r.has("labels")) m.labels = decodeStrings(r, "labels");
  return m;
}

Thread decodeExistingThread(const Reader& r) {
  Thread t;
  t.id = r.optString("id").value_or("");
  t.accountId = r.optString("accountId").value_or("");
  t.subject = r.optString("subject").value_or("");
  if (r.has("aiSummary")) t.aiSummary = r.object("aiSummary").value();
  t.isMuted = r.optBoolean("isMuted").value_or(false);
  t.folder = r.optString("folder");
  t.userActionType = r.optString("userActionType");
  return t;
}

Account decodeAccount(const Reader& r) {
  Account a;
  a.id = r.string("id");
  a.email = r.optString("email").value_or("");
  a.displayName = r.optString("displayName").value_or("");
  a.providerConnectionId = r.optString("providerConnectionId");
  return a;
}

std::vector<Account> decodeAccounts(const Reader& args, std::string_view field) {
  const json& arr = args.array(field);
  std::vector<Account> out;
  out.reserve(arr.size());
  for (std::size_t i = 0; i < arr.size(); ++i) {
    out.push_back(decodeAccount(args.element(field, arr, i).requireObject()));
  }
  return out;
}

json encodeParticipant(const Participant& p) {
  json out = {{"email", p.email}};
  if (p.name) out["name"] = *p.name;
  return out;
}

json encodeThread(const Thread& t) {
  json participants = json::array();
  for (const auto& p : t.participants) participants.push_back(encodeParticipant(p));
  json out = {
      {"id", t.id},
      {"accountId", t.accountId},
      {"subject", t.subject},
      {"mailIds", t.mailIds},
      {"participants", std::move(participants)},
      {"lastActiveAt", t.lastActiveAt},
      {"aiSummary", t.aiSummary},
      {"hasAttachments", t.hasAttachments},
      {"isMuted", t.isMuted},
      {"latestFrom", encodeParticipant(t.latestFrom)},
      {"latestSnippet", t.latestSnippet},
  };
  if (t.latestStatus) out["latestStatus"] = *t.latestStatus;
  if (t.latestLabels) out["latestLabels"] = *t.latestLabels;
  if (t.folder) out["folder"] = *t.folder;
  if (t.userActionType) out["userActionType"] = *t.userActionType;
  return out;
}

}  // namespace tarvel::mail::detail
