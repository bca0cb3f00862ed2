/*
 * Publishes the demo mailbox through the bridge. The handlers keep no state: a caller passes the
 * whole mailbox in as `state`, mailbox() decodes it, a demo function works on that copy, and
 * encode() or answer() puts the outcome back into JSON. Operations that change something answer
 * the new state with the events that describe the change. The caller must pass that state to its
 * next call, or the change is lost.
 */
#include "../bridge/modules.hpp"
#include "../mail/codec.hpp"
#include "../reminders/codec.hpp"
#include "detail.hpp"
#include "tarvel/bridge/args.hpp"
#include "tarvel/demo/mailbox.hpp"

namespace tarvel::bridge::detail {
namespace {

namespace md = mail::detail;

Shape mailboxShape() {
  return object({{"messages", array(md::messageShape())},
                 {"threads", array(md::threadSummaryShape())}})
      .named("DemoMailbox");
}

// Copies both lists out of the arguments, so a handler can change or move the mailbox without
// touching the caller's JSON. The threads keep the order they were given in, and threadsIn()
// relies on that being newest first.
demo::Mailbox mailbox(const Reader& args) {
  const Reader state = args.object("state");
  const Json& messages = state.array("messages");
  const Json& threads = state.array("threads");
  return {{messages.begin(), messages.end()}, {threads.begin(), threads.end()}};
}

// Taken by value so that the lists can be moved into the JSON; callers hand over a mailbox they no
// longer need.
Json encode(demo::Mailbox box) {
  return {{"messages", std::move(box.messages)}, {"threads", std::move(box.threads)}};
}

// The shared ending of the changing operations: an error passes through unchanged, a change
// becomes `state` plus `events`.
Result<Json> answer(Result<demo::Change> change) {
  if (!change) return change.error();
  auto& c = change.value();
  return Json{{"state", encode(std::move(c.state))}, {"events", std::move(c.events)}};
}

Result<Json> load(const Json& json) {
  auto box = demo::load(Reader(json).integer("now"));
  if (!box) return box.error();
  return encode(std::move(box).value());
}

Result<Json> threads(const Json& json) {
  Reader args(json);
  const auto limit = args.has("limit") ? args.integer("limit") : 100;
  // Must come before the cast to std::size_t, where -1 would turn into a huge number and lift the
  // limit. A limit of 0 is allowed and gives an empty page.
  if (limit < 0) throw ArgumentError("limit must not be negative");
  return Json(
      demo::threadsIn(mailbox(args), args.string("folder"), static_cast<std::size_t>(limit)));
}

Result<Json> thread(const Json& json) {
  Reader args(json);
  return demo::thread(mailbox(args), args.string("id"));
}

// All or nothing: the first id without a message ends the call with its error, and the messages
// found before it are not returned.
Result<Json> mails(const Json& json) {
  Reader args(json);
  const auto box = mailbox(args);
  Json out = Json::array();
  for (const auto& id : md::decodeStrings(args, "ids")) {
    auto m = demo::mail(box, id);
    if (!m) return m.error();
    out.push_back(std::move(m).value());
  }
  return out;
}

Result<Json> send(const Json& json) {
  Reader args(json);
  auto change = demo::send(mailbox(args), args.object("mail").value(),
                           args.optString("mode").value_or("now"), args.integer("now"));
  // Checked before the events are read, because a failed send has none to take the message from.
  if (!change) return change.error();
  // The sent message is the last event's.
  Json message = change.value().events.back()["mail"];
  // This moves the events away, so the message had to be copied out first. The change is known to
  // have succeeded here, which is why out.value() needs no check of its own.
  auto out = answer(std::move(change));
  out.value()["message"] = std::move(message);
  return out;
}

Result<Json> markRead(const Json& json) {
  Reader args(json);
  return answer(demo::markRead(mailbox(args), args.string("id"), args.boolean("read")));
}

Result<Json> move(const Json& json) {
  Reader args(json);
  const std::string to = args.string("to");
  // The last branch takes the remaining values, so "spam" and "spamNewsletter" both move the
  // thread to spam; they differ in the report below.
  const auto kind = to == "archive"   ? demo::Move::Archive
                    : to == "trash"   ? demo::Move::Trash
                    : to == "restore" ? demo::Move::Restore
                                      : demo::Move::Spam;
  auto out = answer(demo::move(mailbox(args), args.string("threadId"), kind));
  // A failed move, such as one for an unknown thread, gets no report. The demo contacts no mailing
  // list, so the report says that no unsubscribe was attempted.
  if (out && to == "spamNewsletter") {
    out.value()["report"] = {{"ok", true},
                             {"unsubscribeAttempted", false},
                             {"unsubscribeOk", false},
                             {"unsubscribeDetail", "Demo: geen echte List-Unsubscribe"}};
  }
  return out;
}

Result<Json> label(const Json& json) {
  Reader args(json);
  return answer(
      demo::label(mailbox(args), args.string("mailId"), args.string("label"), args.boolean("add")));
}

Result<Json> seedReminders(const Json& json) {
  return demo::seedReminders(Reader(json).integer("now"));
}

}  // namespace

void registerDemoFunctions(Registry& r) {
  // One shape serves the state going in and the state coming out, so an answered state fits the
  // next call as it is.
  const Shape state = mailboxShape();
  const Shape change =
      object({{"state", state}, {"events", array(md::changeEventShape())}}).named("DemoChange");
  const Shape participants = array(md::participantShape());
  r.add("demo.load",
        {"the demo mailbox (36 messages in 34 threads) with ages counted back from `now`",
         object({{"now", integer()}}), state},
        load);
  r.add("demo.threads",
        {"a page of the threads in a list folder, newest first (limit default 100)",
         object({{"state", state}, {"folder", string()}, opt("limit", integer())}),
         array(md::threadSummaryShape())},
        threads);
  r.add("demo.thread",
        {"one thread; not_found \"Thread <id> bestaat niet\"",
         object({{"state", state}, {"id", string()}}), md::threadSummaryShape()},
        thread);
  r.add("demo.mails",
        {"the messages with these ids, in order; not_found \"Mail <id> bestaat niet\"",
         object({{"state", state}, {"ids", array(string())}}), array(md::messageShape())},
        mails);
  r.add("demo.send",
        {"sends a mail from the demo user (in the replied thread, else a new one), with the "
         "sent-with footer added once; mode \"scheduled\" labels it scheduled",
         object({{"state", state},
                 {"mail", object({{"to", participants},
                                  opt("cc", participants),
                                  opt("bcc", participants),
                                  {"subject", string()},
                                  opt("bodyHtml", string()),
                                  opt("bodyText", string()),
                                  opt("inReplyToMailId", string()),
                                  opt("attachments", array(md::attachmentShape()))})},
                 opt("mode", string()),
                 {"now", integer()}}),
         object({{"state", state},
                 {"events", array(md::changeEventShape())},
                 {"message", md::messageShape()}})},
        send);
  r.add("demo.markRead",
        {"marks a message read or unread and rebuilds its thread",
         object({{"state", state}, {"id", string()}, {"read", boolean()}}), change},
        markRead);
  r.add("demo.move",
        {"moves every message of a thread; restore brings archived, trashed and spam mail back "
         "as read; spamNewsletter also answers the report",
         object({{"state", state},
                 {"threadId", string()},
                 {"to", listed({"archive", "trash", "spam", "restore", "spamNewsletter"})}}),
         object({{"state", state},
                 {"events", array(md::changeEventShape())},
                 opt("report", object({{"ok", boolean()},
                                       {"unsubscribeAttempted", boolean()},
                                       {"unsubscribeOk", boolean()},
                                       {"unsubscribeDetail", string()}})
                                   .named("SpamNewsletterReport"))})},
        move);
  r.add("demo.label",
        {"adds (once) or removes a label of a message and rebuilds its thread",
         object({{"state", state}, {"mailId", string()}, {"label", string()}, {"add", boolean()}}),
         change},
        label);
  r.add("demo.seedReminders",
        {"the two reminders the demo starts with", object({{"now", integer()}}),
         array(reminders::detail::reminderShape())},
        seedReminders);
  // The folder list and the user depend on neither `now` nor a mailbox, so they are constants,
  // worked out once at registration.
  r.addConstant(
      "demoFolders", "the demo mailbox's folder list",
      array(object({{"id", string()}, {"name", string()}, {"type", string()}}).named("Folder")),
      demo::folders());
  r.addConstant("demoUser", "the demo user", md::participantShape(), demo::detail::user());
}

}  // namespace tarvel::bridge::detail
