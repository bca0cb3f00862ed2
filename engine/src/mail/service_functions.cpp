// The functions of the service's mail protocol: provider choice, requests, errors, paging and the
// change stream's timing.

#include "../accounts/codec.hpp"
#include "../bridge/modules.hpp"
#include "codec.hpp"
#include "tarvel/bridge/args.hpp"
#include "tarvel/mail/paging.hpp"
#include "tarvel/mail/provider.hpp"
#include "tarvel/mail/requests.hpp"
#include "tarvel/mail/stream.hpp"

namespace tarvel::bridge::detail {
namespace {

using accounts::detail::accountShape;
using accounts::detail::connectionShape;
using accounts::detail::decodeAccounts;
using accounts::detail::decodeConnections;
namespace md = mail::detail;

// A missing `realProvider` is passed on as "", so not set and set to empty text are the same to
// chooseProvider. The mapping back to text tests for Backend alone, so a further ProviderChoice
// value would be reported as "demo" until it gets a branch here and a place in the registered
// result list.
Result<Json> provider(const Json& json) {
  Reader args(json);
  const auto choice =
      mail::chooseProvider(args.optString("realProvider").value_or(""),
                           decodeAccounts(args, "accounts"), args.boolean("authenticated"));
  return Json(choice == mail::ProviderChoice::Backend ? "backend" : "demo");
}

// An unusable mailbox kind is not a failed Result here. The caller still gets the kind, account id
// and session key, with the AUTH_ERROR placed in the `error` field, so a caller that looks only at
// whether the call succeeded will miss it.
Result<Json> credentials(const Json& json) {
  Reader args(json);
  accounts::AccountList list{decodeAccounts(args, "accounts"), args.string("activeAccountId")};
  // This may be null, for which the session key below is prepared. It is a raw pointer obtained
  // from `list`, so the list stays a named local for as long as the pointer is used.
  const accounts::Account* active = accounts::activeAccount(list);
  const auto c = mail::mailboxCredentials(active, decodeConnections(args, "connections"),
                                          args.optString("realProvider").value_or(""));
  const bool usable = c.kind == "gmail" || c.kind == "outlook";
  // The optional connection id is dereferenced only after the null test and linked(), in that
  // order. With kind gmail and a linked connection "c1" the session key becomes "gmail:c1";
  // without an active or linked account it is "gmail:", with the colon still there.
  const std::string connection =
      active != nullptr && active->linked() ? *active->providerConnectionId : "";
  // Starting from JSON null keeps the `error` key in the answer when the mailbox is usable, as the
  // registered shape with its nullable `error` describes.
  Json error = nullptr;
  if (!usable)
    error = {{"code", "AUTH_ERROR"}, {"message", "Stel Gmail of Outlook in onder Integraties."}};
  return Json{{"kind", c.kind},
              {"accountId", c.accountId},
              {"sessionKey", c.kind + ":" + connection},
              {"error", std::move(error)}};
}

// Turns a failed HTTP answer into data: the translated error is the successful result of this
// function, not the error side of Result. A missing body is treated as empty text, which leaves
// the status to determine the message.
Result<Json> serviceError(const Json& json) {
  Reader args(json);
  const auto status = args.integer("status");
  auto e = mail::serviceError(static_cast<int>(status), args.optString("body").value_or(""));
  return Json{{"code", e.code}, {"message", e.message}};
}

// Copies the arguments into one CallInput and leaves method, path and body to mail::request. There
// are three ways out: an error is passed on as the failed Result, an empty optional becomes JSON
// null, meaning that nothing is to be sent, and a request becomes an object.
Result<Json> request(const Json& json) {
  Reader args(json);
  mail::CallInput in;
  in.call = args.string("call");
  // Each row ties an argument name to the address of the CallInput field it fills, so the optional
  // texts all go through the same read. The pointers refer to `in`, which outlives the loop. A new
  // optional text needs a row here and an opt() entry in the shape registered for mail.request;
  // with the latter alone its value would never reach mail::request.
  for (auto [name, field] :
       std::initializer_list<std::pair<const char*, std::optional<std::string>*>>{
           {"kind", &in.kind},
           {"conn", &in.conn},
           {"connectionId", &in.connectionId},
           {"folder", &in.folder},
           {"before", &in.before},
           {"outlookSubfolderId", &in.outlookSubfolderId},
           {"threadId", &in.threadId},
           {"messageId", &in.messageId},
           {"attachmentId", &in.attachmentId},
           {"q", &in.q},
           {"sourceMailId", &in.sourceMailId},
           {"action", &in.action},
           {"accessToken", &in.accessToken},
           {"addLabel", &in.addLabel},
           {"removeLabel", &in.removeLabel}}) {
    *field = args.optString(name);
  }
  // The field is assigned only when the argument is there, so that otherwise CallInput keeps the
  // value it was constructed with.
  if (args.has("limit")) in.limit = args.integer("limit");
  in.isRead = args.optBoolean("isRead");
  // The field carries an underscore because `inline` is a C++ keyword; the argument keeps the
  // plain name.
  in.inline_ = args.optBoolean("inline");
  auto r = mail::request(in);
  // The result is an optional inside a Result, so two tests must precede the dereference: first
  // for an error, then for an empty optional.
  if (!r) return r.error();
  if (!r.value()) return Json(nullptr);
  const auto& req = *r.value();
  Json out = {{"method", req.method}, {"path", req.path}};
  // A request without a body gets no `body` key at all. The registered shape declares the field as
  // an optional object, and null is not an object.
  if (!req.body.is_null()) out["body"] = req.body;
  return out;
}

// The default limit is the same kPageSize that nextPage hands to the paging code, so a merged page
// and a full page stay the same size when that constant changes.
Result<Json> mergePages(const Json& json) {
  Reader args(json);
  const Json& pages = args.array("pages");
  const auto limit = args.has("limit") ? args.integer("limit") : mail::kPageSize;
  return Json(mail::mergePages({pages.begin(), pages.end()}, limit));
}

// `count` has to be the number of threads the service answered, taken before the caller drops the
// held ones. With a page size of 100 and 3 threads dropped, passing 97 instead of 100 would make a
// full page look like the last one and end the list too early.
Result<Json> nextPage(const Json& json) {
  Reader args(json);
  auto before =
      mail::nextPageBefore(args.integer("count"), args.optString("lastActiveAt"), mail::kPageSize);
  return before ? Json(*before) : Json(nullptr);
}

// Gives one boolean per message in the order received, so the caller can pair answers with
// messages by index. For each message it gathers the HTML, the number of attachments and whether
// one of them has a content id; needsRefetch weighs these against the flag for the whole thread.
Result<Json> refetchNeeded(const Json& json) {
  Reader args(json);
  const bool threadHas = args.boolean("hasAttachments");
  Json out = Json::array();
  for (const auto& m : args.array("messages")) {
    mail::FetchedMessage f;
    // The default covers a missing key only. A `bodyHtml` that is present must be a string, since
    // the JSON library throws on a value of another type, null included.
    f.bodyHtml = m.value("bodyHtml", "");
    // Missing attachments, or a value that is not a list, leave the fields of FetchedMessage as
    // constructed; the message is still judged and still gets its answer.
    if (auto a = m.find("attachments"); a != m.end() && a->is_array()) {
      f.attachments = a->size();
      for (const auto& att : *a) {
        // The order of these tests matters: contains() comes before the lookup because reading a
        // missing key of a const object is undefined, and is_string() comes before get_ref, which
        // throws on another type. An empty contentId does not count, as no cid: reference can
        // point to it.
        if (att.is_object() && att.contains("contentId") && att["contentId"].is_string() &&
            !att["contentId"].get_ref<const std::string&>().empty()) {
          f.anyContentId = true;
        }
      }
    }
    out.push_back(mail::needsRefetch(f, threadHas));
  }
  return out;
}

// A negative attempt is raised to 0 and so gets the delay of the first attempt.
Result<Json> reconnectDelay(const Json& json) {
  const auto attempt = Reader(json).integer("attempt");
  return Json(mail::reconnectDelayMs(std::max<std::int64_t>(attempt, 0)));
}

// Keeps no state between checks: the caller supplies everything about the stream each time. `now`
// and `lastEventMs` must be milliseconds of the same clock, because their difference is taken as
// the silence.
Result<Json> watchdog(const Json& json) {
  Reader args(json);
  mail::StreamHealth h;
  h.now = args.integer("now");
  h.lastEventMs = args.integer("lastEventMs");
  h.serverSendsPings = args.boolean("serverSendsPings");
  h.reconnectPending = args.boolean("reconnectPending");
  h.streamOpen = args.boolean("streamOpen");
  const auto d = mail::watchdog(h);
  // The last branch takes whatever is neither None nor Reconnect. A new WatchdogAction would
  // therefore be reported as "forceReconnect" unless it gets a branch of its own.
  const char* action = d.action == mail::WatchdogAction::None        ? "none"
                       : d.action == mail::WatchdogAction::Reconnect ? "reconnect"
                                                                     : "forceReconnect";
  return Json{{"action", action}, {"silentSeconds", d.silentSeconds}};
}

// The two optional texts are kept in named locals because the string_views handed to
// mail::sendConnection point into them. Views built straight from the optString results would
// refer to strings that are already destroyed.
Result<Json> sendConnection(const Json& json) {
  Reader args(json);
  const auto source = args.optString("sourceMailId");
  const auto active = args.optString("activeConnectionId");
  auto c = mail::sendConnection(args.string("kind"),
                                source ? std::optional<std::string_view>(*source) : std::nullopt,
                                active ? std::optional<std::string_view>(*active) : std::nullopt);
  return c ? Json(*c) : Json(nullptr);
}

// Gathers the paging and timing constants into one JSON object. The realign attempts keep the
// order of kRealignPlan, and the key names must match the MailStreamConstants shape at the
// registration below.
Json streamConstants() {
  Json realign = Json::array();
  for (const auto& a : mail::kRealignPlan) {
    realign.push_back({{"waitMs", a.waitMs},
                       {"reloadConnections", a.reloadConnections},
                       {"forgetAlignment", a.forgetAlignment}});
  }
  return {{"pageSize", mail::kPageSize},
          {"watchdogIntervalMs", mail::kWatchdogIntervalMs},
          {"silenceLimitMs", mail::kSilenceLimitMs},
          {"hiddenCheckMs", mail::kHiddenCheckMs},
          {"notifyDelayMs", mail::kNotifyDelayMs},
          {"realign", std::move(realign)}};
}

// The id and the shown name of a view do not follow from each other: the view named Inbox has the
// id split-important and a rule on the category person. Refer to a view by its id.
Json splits() {
  return Json::array({{{"id", "split-important"},
                       {"name", "Inbox"},
                       {"icon", "inbox"},
                       {"color", "#14b8a6"},
                       {"rule", "ai:category=person"}},
                      {{"id", "split-vip"},
                       {"name", "VIP"},
                       {"icon", "star"},
                       {"color", "#ffb454"},
                       {"rule", "label:vip"}}});
}

}  // namespace

// Every function entry ties a protocol name to a description, an argument shape, a result shape
// and a handler. The handlers read their arguments by name, so a renamed or added field has to
// change in the shape and in the handler together.
void registerMailServiceFunctions(Registry& r) {
  const Shape accounts = array(accountShape());
  r.add("mail.provider",
        {"\"backend\" while a mailbox is pending, an account names gmail or outlook, or a user is "
         "signed in; else \"demo\"",
         object(
             {opt("realProvider", string()), {"accounts", accounts}, {"authenticated", boolean()}}),
         listed({"backend", "demo"})},
        provider);
  r.add("mail.credentials",
        {"the mailbox kind and account of the active account, the session key (kind:connection "
         "id), and the AUTH_ERROR when the kind is not gmail or outlook",
         object({{"accounts", accounts},
                 {"activeAccountId", string()},
                 {"connections", array(connectionShape())},
                 opt("realProvider", string())}),
         object({{"kind", string()},
                 {"accountId", string()},
                 {"sessionKey", string()},
                 {"error", object({{"code", string()}, {"message", string()}}).orNull()}})},
        credentials);
  r.add("mail.serviceError",
        {"a failed /mail answer as {code, message}: 404 NOT_FOUND \"Niet gevonden\"; else "
         "API_ERROR with the body's JSON error, else the body, else \"API fout (<status>)\"",
         object({{"status", integer()}, opt("body", string())}),
         object({{"code", listed({"NOT_FOUND", "API_ERROR"})}, {"message", string()}})},
        serviceError);
  // The handler passes the call name on as plain text, so a new call has to be added to this list
  // and also be understood by mail::request.
  r.add("mail.request",
        {"method, path (ids and values encoded) and body of a /mail call; null for a search too "
         "short to send; `conn` is the active connection id, `sourceMailId` the mail a sent one "
         "answers or forwards",
         object({{"call", listed({"sync",
                                  "events",
                                  "folders",
                                  "threads",
                                  "thread",
                                  "message",
                                  "search",
                                  "deepSearch",
                                  "backfill",
                                  "refetch",
                                  "send",
                                  "read",
                                  "archive",
                                  "trash",
                                  "spam",
                                  "restore",
                                  "spam-newsletter",
                                  "labels",
                                  "folderTree",
                                  "attachmentFile",
                                  "meetingResponse"})},
                 opt("kind", string()),
                 opt("conn", string()),
                 opt("connectionId", string()),
                 opt("folder", string()),
                 opt("limit", integer()),
                 opt("before", string()),
                 opt("outlookSubfolderId", string()),
                 opt("threadId", string()),
                 opt("messageId", string()),
                 opt("attachmentId", string()),
                 opt("inline", boolean()),
                 opt("q", string()),
                 opt("sourceMailId", string()),
                 opt("isRead", boolean()),
                 opt("addLabel", string()),
                 opt("removeLabel", string()),
                 opt("action", listed({"accept", "tentative", "decline"})),
                 opt("accessToken", string())}),
         object({{"method", listed({"GET", "POST"})}, {"path", string()}, opt("body", object())})
             .named("MailRequest")
             .orNull()},
        request);
  r.add("mail.sendConnection",
        {"the connection a sent mail goes out through: that of the source mail when it is of "
         "`kind`, else the active one",
         object({{"kind", string()},
                 opt("sourceMailId", string()),
                 opt("activeConnectionId", string())}),
         string().orNull()},
        sendConnection);
  r.add("mail.mergePages",
        {"the pages of several mailboxes as one: per thread id the copy active last, newest "
         "first, at most `limit` (default 100)",
         object({{"pages", array(array(md::threadSummaryShape().passedThrough()))},
                 opt("limit", integer())}),
         array(md::threadSummaryShape().passedThrough())},
        mergePages);
  r.add("mail.nextPage",
        {"`before` for the next page from the page as answered (count before held threads "
         "are removed): a full page goes on from its last lastActiveAt; null ends the list",
         object({{"count", integer()}, opt("lastActiveAt", string())}), string().orNull()},
        nextPage);
  // The attachments are declared as any(), so this shape says nothing about their form. That is
  // why refetchNeeded tests the type of each attachment before it reads the contentId.
  r.add("mail.refetchNeeded",
        {"for each message of a thread: fetch it again (cid: images without a contentId, or no "
         "attachments while the thread has some)",
         object({{"hasAttachments", boolean()},
                 {"messages",
                  array(object({opt("bodyHtml", string()), opt("attachments", array(any()))}))}}),
         array(boolean())},
        refetchNeeded);
  r.add("mail.reconnectDelay",
        {"ms to wait before reconnect number `attempt` (from 0): 2, 4, 8, 16, 30, 30 … s",
         object({{"attempt", integer()}}), integer()},
        reconnectDelay);
  r.add("mail.watchdog",
        {"the stream health check: none, reconnect (no stream), or forceReconnect after 40 s of "
         "silence; never while a reconnect waits or before the server pinged",
         object({{"now", integer()},
                 {"lastEventMs", integer()},
                 {"serverSendsPings", boolean()},
                 {"reconnectPending", boolean()},
                 {"streamOpen", boolean()}}),
         object({{"action", listed({"none", "reconnect", "forceReconnect"})},
                 {"silentSeconds", integer()}})},
        watchdog);
  // Unlike the functions, a constant is registered by value: streamConstants() runs once, during
  // this call, and later calls from the client do not run it again.
  r.addConstant("mailStream", "page size, the stream's timers and the attempts of a mailbox switch",
                object({{"pageSize", integer()},
                        {"watchdogIntervalMs", integer()},
                        {"silenceLimitMs", integer()},
                        {"hiddenCheckMs", integer()},
                        {"notifyDelayMs", integer()},
                        {"realign", array(object({{"waitMs", integer()},
                                                  {"reloadConnections", boolean()},
                                                  {"forgetAlignment", boolean()}}))}})
                    .named("MailStreamConstants"),
                streamConstants());
  r.addConstant("splits", "the two fixed smart views, in order",
                array(object({{"id", string()},
                              {"name", string()},
                              {"icon", string()},
                              {"color", string()},
                              {"rule", string()}})
                          .named("Split")),
                splits());
}

}  // namespace tarvel::bridge::detail
