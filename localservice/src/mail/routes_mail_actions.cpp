// The mail routes that change something: sending, read marks, moves, labels, meeting answers and
// the mailbox watch. Sending publishes mail.new to the user's change streams.
#include <sodium.h>

#include "body_reader.hpp"
#include "connections.hpp"
#include "mail/label_rules.hpp"
#include "mail/route_helpers.hpp"
#include "request_body.hpp"
#include "storage_quota.hpp"
#include "validation.hpp"

namespace tarvel::ls {

using namespace mail;

namespace {

// Seven days in milliseconds, 604 800 000. The start route adds it to the current time to get the
// moment a watch expires.
constexpr std::int64_t kWatchMs = 7LL * 24 * 3600 * 1000;
// A subject fits a mail header line; names are what a person calls themselves.
constexpr size_t kMaxSubject = 998;
constexpr size_t kMaxName = 256;

// Shown text the service stores and sends on: no hidden controls, and a bounded length.
std::optional<std::string> shownText(const BodyReader& body, const char* key, size_t maxLength,
                                     const std::string& what) {
  // A missing key skips both checks and stays an empty optional, so the caller picks the fallback:
  // readOutgoing makes a missing subject "", people passes a missing name on as absent.
  auto text = body.optionalText(key);
  if (!text) return text;
  if (!isPlainText(*text))
    throw ApiError(400, what + " bevat onzichtbare stuurtekens.", "INVALID_INPUT", body.pathOf(key));
  // Measured with codePointLength rather than size(), so letters that take several bytes in UTF-8
  // don't use up the limit faster. A text of exactly maxLength still passes.
  if (codePointLength(*text) > maxLength) {
    throw ApiError(400, what + " is te lang (hoogstens " + std::to_string(maxLength) + " tekens).",
                   "INVALID_INPUT", body.pathOf(key));
  }
  return text;
}

// Reads one recipient list. An absent key gives an empty list, because to, cc and bcc are each
// optional; readOutgoing checks them together afterwards. One bad address rejects the whole
// request with the path of that item, and duplicates are kept.
std::vector<Participant> people(const BodyReader& body, const char* key) {
  std::vector<Participant> out;
  if (!body.has(key)) return out;
  for (const auto& item : body.objects(key, 200)) {
    // Trimmed before the check, so spaces around an address are forgiven and don't end up in the
    // stored participant.
    std::string email = trim(item.text("email"));
    if (!looksLikeEmail(email) || !isPlainText(email)) {
      throw ApiError(400, "‘" + email + "’ is geen geldig e-mailadres.", "INVALID_INPUT",
                     item.pathOf("email"));
    }
    out.push_back({email, shownText(item, "name", kMaxName, "De naam")});
  }
  return out;
}

std::string decodeBase64(const BodyReader& item) {
  std::string text = item.text("contentBase64");
  // Four base64 characters carry three bytes, and the extra 3 covers the rounding: 8 characters
  // decode to at most 6 bytes and get room for 9.
  std::string bytes(text.size() * 3 / 4 + 3, '\0');
  size_t length = 0;
  // Spaces and line breaks are skipped, so wrapped base64 is accepted. With nullptr as the end
  // pointer, libsodium fails when part of the text is left unread, so trailing rubbish is refused
  // instead of cutting the file short.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                        text.size(), " \r\n", &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    throw ApiError(400, "De bijlage is niet goed gecodeerd (base64).", "INVALID_INPUT",
                   item.pathOf("contentBase64"));
  }
  // Cuts off the unused room; otherwise the file would end in extra zero bytes and count too
  // heavily in the size limit.
  bytes.resize(length);
  return bytes;
}

// Turns the request body into an Outgoing or throws at the first field that is wrong. Nothing is
// sent or stored here, so a refusal leaves no trace. The time comes in as nowMs, which keeps the
// outcome dependent on the arguments alone.
Outgoing readOutgoing(const ApiRequest& req, std::int64_t nowMs) {
  BodyReader body(req.body);
  Outgoing out;
  out.to = people(body, "to");
  out.cc = people(body, "cc");
  out.bcc = people(body, "bcc");
  // One filled list is enough, so a message with only bcc recipients is accepted.
  if (out.to.empty() && out.cc.empty() && out.bcc.empty())
    throw ApiError(400, "Vul minstens één ontvanger in.", "INVALID_INPUT", "to");
  out.subject = shownText(body, "subject", kMaxSubject, "Het onderwerp").value_or("");
  out.bodyHtml = body.optionalText("bodyHtml").value_or("");
  out.bodyText = body.optionalText("bodyText").value_or("");
  out.inReplyToMailId = body.optionalText("inReplyToMailId");
  out.forwardSourceMailId = body.optionalText("forwardSourceMailId");
  body.optionalText("mode");
  // A time that can't be parsed is refused. A time equal to or before nowMs is accepted but leaves
  // scheduled false.
  if (auto at = body.optionalText("scheduledAt")) {
    auto ms = parseIsoTime(*at);
    if (!ms) throw ApiError(400, "Het tijdstip om te verzenden klopt niet.", "INVALID_INPUT", "scheduledAt");
    out.scheduled = *ms > nowMs;
  }
  if (body.has("attachments")) {
    // Running sum of the decoded sizes, not of the longer base64 text. It is tested after each
    // file, so later ones aren't decoded once the limit is passed. With the 25 MB the error names,
    // files of 10, 10 and 6 MB fail at the third.
    size_t total = 0;
    for (const auto& item : body.objects("attachments", 50)) {
      OutgoingAttachment a;
      a.filename = item.text("filename");
      // Trimming serves only this test; the name itself is kept as it was sent.
      if (trim(a.filename).empty())
        throw ApiError(400, "Een bijlage heeft een bestandsnaam nodig.", "INVALID_INPUT", item.pathOf("filename"));
      a.mimeType = item.optionalText("mimeType").value_or("");
      a.bytes = decodeBase64(item);
      total += a.bytes.size();
      if (total > kMaxMessageBytes) {
        throw ApiError(413,
                       "Het bericht is te groot: bijlagen samen mogen hoogstens 25 MB zijn. Stuur "
                       "grote bestanden als link.",
                       "TOO_LARGE", item.pathOf("contentBase64"));
      }
      a.isInline = item.optionalBoolean("isInline").value_or(false);
      a.contentId = item.optionalText("contentId");
      out.attachments.push_back(std::move(a));
    }
  }
  return out;
}

// Roughly what storing the message takes: its texts (and their search form) and its files.
std::int64_t outgoingBytes(const Outgoing& mail) {
  // A subject of 20 bytes, 1000 of text, 3000 of HTML and a file of 50 000 count as 20 + 2000 +
  // 3000 + 50 000 = 55 020.
  std::int64_t total = static_cast<std::int64_t>(mail.subject.size() + 2 * mail.bodyText.size() +
                                                 mail.bodyHtml.size());
  for (const auto& a : mail.attachments) total += static_cast<std::int64_t>(a.bytes.size());
  return total;
}

// The mailbox to send from: the given connection, else the provider's first.
OwnedConnection sender(AppContext& app, const ApiRequest& req) {
  auto provider = req.queryValue("provider");
  auto wanted = req.queryValue("connectionId");
  // Takes the first match in the order the connections come back. An empty query value counts as
  // not given, and when both are given both must match: the id of an outlook mailbox with
  // provider=gmail finds nothing. Only the user's own connections are searched, so another user's
  // id ends in a 404.
  for (const auto& c : app.mail.connections(req.session->userId)) {
    if (provider && !provider->empty() && c.provider != *provider) continue;
    if (wanted && !wanted->empty() && c.id != *wanted) continue;
    return c;
  }
  if (wanted && !wanted->empty()) throw errors::notFound();
  throw ApiError(404, "Geen " + providerName(provider.value_or("gmail")) + "-mailbox gekoppeld.",
                 "NOT_FOUND");
}

// Reads a list of labels in their normalised form. An absent key gives an empty list, and one
// unusable label rejects the whole list, so no part of a change is carried out.
std::vector<std::string> labelList(const BodyReader& body, const char* key) {
  std::vector<std::string> out;
  if (!body.has(key)) return out;
  for (const auto& typed : body.texts(key, 50)) {
    auto path = normaliseLabel(typed);
    if (!path) throw ApiError(400, "Een label heeft minstens één letter of cijfer nodig.", "INVALID_INPUT", key);
    // Tested on the normalised path, the same form that is passed on and that the labels route
    // returns as added and removed.
    if (isSystemLabel(*path)) {
      throw ApiError(400, "‘" + *path + "’ is een vaste markering en geen label.", "INVALID_INPUT", key);
    }
    out.push_back(*path);
  }
  return out;
}

// Gives one item for each connection plus a summary: active when at least one has an expiry, with
// the latest expiry as the overall one. No expiry shows as null.
json watchStatus(AppContext& app, const std::vector<OwnedConnection>& connections) {
  json items = json::array();
  std::optional<std::string> latest;
  for (const auto& c : connections) {
    auto expires = app.mail.watchExpiry(c.id);
    // Compared as text, which follows the order of time as long as the values share one ISO
    // layout.
    if (expires && (!latest || *expires > *latest)) latest = expires;
    items.push_back({{"connectionId", c.id}, {"email", c.email}, {"active", expires.has_value()},
                     {"expiresAt", expires ? json(*expires) : json(nullptr)}});
  }
  return {{"active", latest.has_value()},
          {"expiresAt", latest ? json(*latest) : json(nullptr)},
          {"connections", items}};
}

}  // namespace

// Registers the handlers, which hold app by reference, so it must outlive the router. The handlers
// for read marks, moves and labels share one pattern: check the input, let imap::onOwnServer go
// first, then call app.mail and answer 404 when that reports false. If the first call throws, the
// second isn't reached.
void addMailActionRoutes(Router& router, AppContext& app) {
  addMailRoute(router, app, "POST", "/mail/send", [&app](const ApiRequest& req) {
    // The body is read before a mailbox is looked up, so a faulty message gets its 400 even when
    // no mailbox is connected.
    Outgoing mail = readOutgoing(req, app.clock.nowMs());
    OwnedConnection from = sender(app, req);
    const std::int64_t quota = app.storageQuotaBytes;
    // Done before anything goes out, so a refused message isn't half sent. Reaching the quota
    // exactly is allowed: with 980 000 of 1 000 000 bytes in use, 20 000 passes and 20 001
    // doesn't.
    if (app.db.read([&](Database& db) { return storedBytes(db, req.session->userId); }) +
            outgoingBytes(mail) >
        quota)
      throw quotaExceeded(quota);
    app.mailSwitches.beforeSend();
    if (from.provider == "imap") {
      Message sent;
      // A failure becomes a 502 and leaves the handler, so mail.new is published only after send
      // has returned a message.
      try {
        sent = app.imap.send(req.session->userId, from, mail);
      } catch (const imap::ImapFailure& e) {
        throw ApiError(502, "Het bericht is niet verstuurd: " + imap::describe(e.error, "").message,
                       "MAIL_SERVER_ERROR");
      }
      app.events.publish(req.session->userId, "mail.new",
                         {{"connectionId", from.id}, {"threadId", sent.threadId}, {"mailId", sent.id}});
      return ok(toJson(sent));
    }
    auto sent = app.mail.send(from, mail);
    if (!sent) throw errors::notFound();
    app.events.publish(req.session->userId, "mail.new",
                       {{"connectionId", from.id}, {"threadId", sent->threadId}, {"mailId", sent->id}});
    // Each copy is announced to the user who receives it, with that copy's own connection, thread
    // and message ids rather than the sender's. The IMAP branch has returned by now and makes no
    // such copies.
    for (const auto& copy : app.mail.deliverCopies(from, mail, quota)) {
      app.events.publish(copy.userId, "mail.new",
                         {{"connectionId", copy.message.accountId},
                          {"threadId", copy.message.threadId},
                          {"mailId", copy.message.id}});
    }
    return ok(toJson(*sent));
  });

  addMailRoute(router, app, "POST", "/mail/messages/:messageId/read", [&app](const ApiRequest& req) {
    BodyReader body(req.body);
    auto isRead = body.optionalBoolean("isRead");
    // The mark has no default: leaving it out is an error, so an empty body can't silently change
    // a message.
    if (!isRead) throw ApiError(400, "Geef aan of het bericht gelezen is (isRead).", "INVALID_INPUT", "isRead");
    imap::onOwnServer(req.param("messageId"),
                      [&] { app.imap.markRead(req.session->userId, req.param("messageId"), *isRead); });
    if (!app.mail.markRead(req.session->userId, req.param("messageId"), *isRead))
      throw errors::notFound();
    return ok();
  }, "messageId");

  // The name is both the last part of the route and the word given to app.imap.moveThread, so
  // renaming one here changes both.
  const std::vector<std::pair<const char*, Move>> moves = {
      {"archive", Move::Archive}, {"trash", Move::Trash}, {"spam", Move::Spam}, {"restore", Move::Restore}};
  for (const auto& [name, move] : moves) {
    // move and name are copied into the handler, because the bindings refer to this local table,
    // which is gone by the time a request arrives.
    addMailRoute(router, app, "POST", std::string("/mail/threads/:threadId/") + name,
                 [&app, move = move, name = std::string(name)](const ApiRequest& req) {
                   imap::onOwnServer(req.param("threadId"), [&] {
                     app.imap.moveThread(req.session->userId, req.param("threadId"), name);
                   });
                   if (!app.mail.move(req.session->userId, req.param("threadId"), move))
                     throw errors::notFound();
                   return ok();
                 }, "threadId");
  }

  // Reported as advertising: the thread goes to spam. No unsubscribe request is sent, so none is
  // reported.
  addMailRoute(router, app, "POST", "/mail/threads/:threadId/spam-newsletter", [&app](const ApiRequest& req) {
    imap::onOwnServer(req.param("threadId"),
                      [&] { app.imap.moveThread(req.session->userId, req.param("threadId"), "spam"); });
    if (!app.mail.move(req.session->userId, req.param("threadId"), Move::Spam)) throw errors::notFound();
    return ok({{"ok", true}, {"movedToSpam", true}, {"unsubscribed", false}});
  }, "threadId");

  addMailRoute(router, app, "POST", "/mail/messages/:messageId/labels", [&app](const ApiRequest& req) {
    BodyReader body(req.body);
    // Both lists are read before any change, so a bad label in remove also stops the additions.
    auto add = labelList(body, "add");
    auto remove = labelList(body, "remove");
    imap::onOwnServer(req.param("messageId"), [&] {
      app.imap.changeLabels(req.session->userId, req.param("messageId"), add, remove);
    });
    if (!app.mail.changeLabels(req.session->userId, req.param("messageId"), add, remove))
      throw errors::notFound();
    return ok({{"ok", true}, {"added", add}, {"removed", remove}});
  }, "messageId");

  addMailRoute(router, app, "POST", "/mail/messages/:messageId/meeting-response", [&app](const ApiRequest& req) {
    std::string action = BodyReader(req.body).oneOf("action", {"accept", "tentative", "decline"});
    auto answered = app.mail.respondToMeeting(req.session->userId, req.param("messageId"), action);
    // The answer has two levels: empty means the message wasn't found, false inside means it was
    // found but holds no invitation.
    if (!answered) throw errors::notFound();
    if (!*answered) throw errors::invalidInput("Dit bericht is geen uitnodiging voor een afspraak.");
    return ok({{"ok", true}, {"action", action}});
  }, "messageId");

  for (const char* provider : {"gmail", "outlook"}) {
    // Finds the user's connections of this provider and throws when there are none, so the three
    // handlers below work with at least one. They copy mine, since it lives for one turn of the
    // loop.
    auto mine = [&app, p = std::string(provider)](const ApiRequest& req) {
      std::vector<OwnedConnection> out;
      for (auto& c : app.mail.connections(req.session->userId))
        if (c.provider == p) out.push_back(c);
      if (out.empty())
        throw ApiError(404, "Geen " + providerName(p) + "-mailbox gekoppeld.", "NOT_FOUND");
      return out;
    };
    std::string base = std::string("/mail/watch/") + provider;
    addMailRoute(router, app, "GET", base, [&app, mine](const ApiRequest& req) {
      return ok(watchStatus(app, mine(req)));
    });
    addMailRoute(router, app, "POST", base + "/start", [&app, mine](const ApiRequest& req) {
      auto connections = mine(req);
      // Worked out once, so all mailboxes in this request share the same expiry.
      std::string expires = isoTime(app.clock.nowMs() + kWatchMs);
      json results = json::array();
      for (const auto& c : connections) {
        app.mail.setWatch(c.id, expires);
        results.push_back({{"connectionId", c.id}, {"email", c.email}, {"ok", true}, {"expiresAt", expires}});
      }
      // Asked after the loop, so the status shows the expiries just set.
      json out = watchStatus(app, connections);
      out["results"] = results;
      return ok(out);
    });
    addMailRoute(router, app, "POST", base + "/stop", [&app, mine](const ApiRequest& req) {
      auto connections = mine(req);
      json results = json::array();
      for (const auto& c : connections) {
        // Passing no time is the counterpart of the start route. The status is again read
        // afterwards.
        app.mail.setWatch(c.id, std::nullopt);
        results.push_back({{"connectionId", c.id}, {"email", c.email}, {"ok", true}});
      }
      json out = watchStatus(app, connections);
      out["results"] = results;
      return ok(out);
    });
  }
}

}  // namespace tarvel::ls
