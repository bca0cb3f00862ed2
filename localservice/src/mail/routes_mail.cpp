// The mail routes that read: folders, thread lists with paging, threads, messages, search,
// attachment text and files, the Outlook folder tree and the debug views.
#include <algorithm>

#include "body_reader.hpp"
#include "validation.hpp"
#include "mail/outlook_folders.hpp"
#include "mail/route_helpers.hpp"
#include "sample_mailbox.hpp"

namespace tarvel::ls {

using namespace mail;

namespace {

json folderList() {
  json out = json::array();
  for (const auto& [id, name] : std::vector<std::pair<const char*, const char*>>{
           {"inbox", "Inbox"}, {"sent", "Verzonden"}, {"drafts", "Concepten"},
           {"archive", "Archief"}, {"trash", "Prullenbak"}, {"spam", "Spam"}})
    out.push_back({{"id", id}, {"name", name}, {"type", id}});
  return out;
}

// A time from outside, rewritten to the one form the lists compare.
std::optional<std::string> beforeQuery(const ApiRequest& req) {
  auto text = req.queryValue("before");
  if (!text || text->empty()) return std::nullopt;
  auto ms = parseIsoTime(*text);
  if (!ms) throw errors::invalidInput("De parameter before is geen geldige tijd.");
  return isoTime(*ms);
}

// Extends the ordinary thread object, so search results carry the same keys as a list plus three
// of their own.
json withSearch(const FoundThread& found) {
  json t = toJson(found.thread);
  t["searchSnippet"] = found.hit.snippet;
  t["searchSnippetSource"] = found.hit.source;
  t["searchHitCount"] = found.hit.hitCount;
  return t;
}

// A search within its bounds: too broad a query is refused before it runs, and one that runs
// past its deadline is stopped.
std::vector<FoundThread> boundedSearch(AppContext& app, const std::vector<std::string>& ids,
                                       const std::string& q, int limit, bool deep) {
  // The breadth check needs only the query text, so a refusal costs no search. A passed deadline
  // becomes a 503 with its own code, which lets a client tell it from a bad query.
  if (auto problem = MailStore::searchTooBroad(q)) throw ApiError(400, *problem, "INVALID_INPUT", "q");
  try {
    return app.mail.search(ids, q, limit, deep);
  } catch (const DeadlineExceeded&) {
    throw ApiError(503, "Het zoeken duurde te lang. Maak je zoekopdracht specifieker.",
                   "SEARCH_TIMEOUT");
  }
}

// A file name that is safe in a header: ASCII letters, digits and a few signs; the rest "_".
std::string headerSafeName(const std::string& name) {
  // Works per byte, so a two-byte "é" becomes "__". Quotes, backslashes and line breaks are
  // replaced too, which keeps the name from ending the quoted header value early.
  std::string out;
  for (unsigned char c : name) {
    bool plain = std::isalnum(c) || c == '.' || c == '-' || c == '_' || c == ' ' || c == '(' || c == ')';
    out.push_back(plain ? static_cast<char>(c) : '_');
  }
  // An empty stored name would give an empty filename in the header, so a fixed one takes its
  // place.
  return out.empty() ? "bijlage" : out;
}

// Keeps the characters that URLs leave unreserved and writes each other byte as % and two hex
// digits, high half first: "é" (C3 A9) becomes "%C3%A9" and a space "%20".
std::string percentEncoded(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '.' || c == '-' || c == '_' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// type/subtype of token characters; anything else goes out as bytes.
std::string safeMimeType(const std::string& type) {
  auto token = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || std::string_view("!#$&^_.+-").find(c) != std::string_view::npos;
  };
  size_t slash = type.find('/');
  // Both halves must be non-empty and the whole at most 127 bytes. Parameters fail the token test
  // because of the semicolon, so "text/plain; charset=utf-8" is served as
  // application/octet-stream. A second slash fails as well.
  bool ok = slash != std::string::npos && slash > 0 && slash + 1 < type.size() && type.size() < 128 &&
            std::all_of(type.begin(), type.begin() + static_cast<long>(slash), token) &&
            std::all_of(type.begin() + static_cast<long>(slash) + 1, type.end(), token);
  return ok ? type : "application/octet-stream";
}

// Scripts, JSON and style sheets go out as bytes: under a type the page's policy admits for
// 'self', an attachment would be a same-origin script or style sheet of the interface.
std::string servedMimeType(const std::string& stored) {
  std::string type = safeMimeType(stored);
  std::string lower = type;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  // safeMimeType() returns a value with a slash in it, so find() succeeds here. The view points
  // into lower, which must therefore stay alive and unchanged while subtype is used.
  const std::string_view subtype = std::string_view(lower).substr(lower.find('/') + 1);
  const bool script = subtype.find("javascript") != std::string_view::npos ||
                      subtype.find("ecmascript") != std::string_view::npos ||
                      subtype.find("jscript") != std::string_view::npos || subtype == "livescript";
  // The suffix test also catches structured types such as application/ld+json.
  const bool data = subtype == "json" || subtype.ends_with("+json");
  // Comparison uses the lowercase copy, but the type that is sent keeps its stored spelling.
  return script || data || subtype == "css" ? "application/octet-stream" : type;
}

json folderCountsJson(AppContext& app, const std::vector<ImportedMail>& imported) {
  json connections = json::array();
  std::int64_t threads = 0, mails = 0;
  // Scales stored counts by import progress: with 30 of 120 messages in, a folder of 40 threads
  // shows 40 * 30 / 120 = 10. Multiplying before dividing matters, since 30 / 120 is 0 in
  // integers. A total of 0 leaves the count as it is.
  for (const auto& m : imported) {
    // Only what the first import has brought so far counts.
    auto share = [&](std::int64_t n) { return m.total > 0 ? n * m.messages / m.total : n; };
    // Starting from zeros makes empty folders appear in the result. The keys also act as a filter:
    // a count for a folder not listed here is dropped, and inbox_nested shows up for Outlook only.
    json folders = {{"inbox", 0}, {"archive", 0}, {"sent", 0}, {"drafts", 0}, {"trash", 0}, {"spam", 0}};
    if (m.provider == "outlook") folders["inbox_nested"] = 0;
    for (const auto& c : app.mail.folderCounts(m.connectionId))
      if (folders.contains(c.folder)) folders[c.folder] = share(c.threads);
    // Scaled from the mailbox's own thread count and not summed from the folders, as each share is
    // rounded down separately and the sum could differ.
    std::int64_t threadCount = share(app.mail.threadCount(m.connectionId));
    threads += threadCount;
    mails += m.messages;
    connections.push_back({{"connectionId", m.connectionId},
                           {"provider", m.provider},
                           {"email", m.email},
                           {"folders", folders},
                           {"threadCount", threadCount},
                           {"mailCount", m.messages}});
  }
  return {{"connections", connections},
          {"totals", {{"threadCount", threads}, {"mailCount", mails}}}};
}

}  // namespace

// The handlers hold app by reference, so it must outlive the router. Routes that pass a parameter
// name to addMailRoute let the id's prefix choose the provider for the switches; the others depend
// on the provider query value alone, even when the body names a connection.
void addMailReadRoutes(Router& router, AppContext& app) {
  addMailRoute(router, app, "GET", "/mail/folders", [&app](const ApiRequest& req) {
    scopeOf(app, req);  // an unknown connection is a 404 here too
    return ok(folderList());
  });

  // A bare list, newest first: the interface pages with `before` = the last thread's time.
  addMailRoute(router, app, "GET", "/mail/threads", [&app](const ApiRequest& req) {
    ListQuery query;
    query.folder = req.queryValue("folder").value_or("inbox");
    // Checked before the query reaches the store, so a misspelt folder gives an input error and
    // not an empty list.
    if (!isListFolder(query.folder)) throw errors::invalidInput("Onbekende map: " + query.folder + ".");
    query.limit = limitQuery(req, 100, 500);
    // Normalized first because the stored times are compared as text; a different notation of the
    // same moment could sort wrongly.
    query.before = beforeQuery(req);
    query.subfolder = req.queryValue("outlookSubfolderId").value_or("");
    query.connectionIds = idsOf(scopeOf(app, req));
    json items = json::array();
    for (const auto& t : app.mail.threads(query)) items.push_back(toJson(t));
    return ok(items);
  });

  addMailRoute(router, app, "GET", "/mail/threads/search", [&app](const ApiRequest& req) {
    std::string q = trim(req.queryValue("q").value_or(""));
    int limit = limitQuery(req, 50, 200);
    json items = json::array();
    // A blank query returns before scopeOf() runs, so it yields an empty list even with an unknown
    // connectionId. A bad limit has already been refused by then.
    if (q.empty()) return ok(items);
    for (const auto& found : boundedSearch(app, idsOf(scopeOf(app, req)), q, limit, false))
      items.push_back(withSearch(found));
    return ok(items);
  });

  // Searches exactly one mailbox, named in the body, unlike the GET search, which may span all of
  // the user's mailboxes.
  addMailRoute(router, app, "POST", "/mail/threads/search/deep", [&app](const ApiRequest& req) {
    BodyReader body(req.body);
    std::string q = trim(body.optionalText("q").value_or(""));
    std::string connectionId = body.text("connectionId");
    int limit = static_cast<int>(body.optionalInteger("limit", 1, 200).value_or(50));
    // Ownership is checked before the query length, so an unknown connection is a 404 even when
    // the query is too short to search.
    if (!app.mail.connection(req.session->userId, connectionId)) throw errors::notFound();
    json items = json::array();
    // Length is taken in code points, so a single accented letter still counts as one character
    // although it fills two bytes.
    if (codePointLength(q) < 2) return ok(items);
    for (const auto& found : boundedSearch(app, {connectionId}, q, limit, true))
      items.push_back(withSearch(found));
    return ok(items);
  });

  // Without a connectionId all of the user's mailboxes are covered. The limit goes along with the
  // whole id list in one call, not once per mailbox.
  addMailRoute(router, app, "POST", "/mail/attachments/backfill-text", [&app](const ApiRequest& req) {
    BodyReader body(req.body);
    auto connectionId = body.optionalText("connectionId");
    int limit = static_cast<int>(body.optionalInteger("limit", 1, 1000).value_or(200));
    std::vector<std::string> ids;
    if (connectionId) {
      if (!app.mail.connection(req.session->userId, *connectionId)) throw errors::notFound();
      ids = {*connectionId};
    } else {
      ids = idsOf(app.mail.connections(req.session->userId));
    }
    return ok({{"extracted", app.mail.extractAttachmentText(ids, limit)}});
  });

  addMailRoute(router, app, "GET", "/mail/threads/:threadId", [&app](const ApiRequest& req) {
    // The user id is part of the lookup, and a thread that is not found for this user ends in a
    // 404.
    auto found = app.mail.thread(req.session->userId, req.param("threadId"));
    if (!found) throw errors::notFound();
    json out = toJson(found->thread);
    out["messages"] = json::array();
    for (const auto& m : found->messages) out["messages"].push_back(toJson(m));
    return ok(out);
  }, "threadId");

  // Both paths share one handler: GET for the plain message, POST for refetch. The refetch also
  // answers with the message as the store returns it.
  for (const char* path : {"/mail/messages/:messageId", "/mail/messages/:messageId/refetch"}) {
    addMailRoute(router, app, std::string(path).ends_with("refetch") ? "POST" : "GET", path,
                 [&app](const ApiRequest& req) {
                   auto m = app.mail.message(req.session->userId, req.param("messageId"));
                   if (!m) throw errors::notFound();
                   return ok(toJson(*m));
                 }, "messageId");
  }

  addMailRoute(router, app, "GET", "/mail/messages/:messageId/attachments/:attachmentId/file",
               [&app](const ApiRequest& req) {
                 auto file = app.mail.attachment(req.session->userId, req.param("messageId"),
                                                 req.param("attachmentId"));
                 if (!file) throw errors::notFound();
                 // Only the exact value "1" selects inline display; an absent or other value makes
                 // the browser download the file.
                 bool inlineView = req.queryValue("inline").value_or("") == "1";
                 ApiResponse out;
                 out.file = std::move(file->bytes);
                 out.fileType = servedMimeType(file->meta.mimeType);
                 // The name is sent twice: a plain ASCII form for clients that ignore filename*,
                 // and the UTF-8 form for the rest. "één.pdf" goes out as "____n.pdf" and
                 // "%C3%A9%C3%A9n.pdf". The nosniff header keeps browsers from guessing another
                 // type for files served as bytes.
                 out.headers = {
                     {"Content-Disposition",
                      std::string(inlineView ? "inline" : "attachment") + "; filename=\"" +
                          headerSafeName(file->meta.filename) + "\"; filename*=UTF-8''" +
                          percentEncoded(file->meta.filename)},
                     {"X-Content-Type-Options", "nosniff"},
                     {"Cross-Origin-Resource-Policy", "same-origin"},
                     // Opened on its own, a file of a mail never runs in the service's origin.
                     {"Content-Security-Policy", "sandbox; default-src 'none'; img-src data:; style-src 'unsafe-inline'"},
                 };
                 return out;
               }, "messageId");

  addMailRoute(router, app, "GET", "/mail/outlook/mailbox-folder-tree", [&app](const ApiRequest& req) {
    auto wanted = req.queryValue("connectionId");
    // A missing connectionId, an unknown one and a mailbox of another provider all lead to the
    // same 404. The connection serves only as a gate: the tree is the same for each Outlook
    // mailbox.
    auto c = wanted ? app.mail.connection(req.session->userId, *wanted) : std::nullopt;
    if (!c || c->provider != "outlook") throw errors::notFound();
    return ok(outlookFolderTree());
  });

  addMailRoute(router, app, "GET", "/mail/debug/folder-counts", [&app](const ApiRequest& req) {
    auto provider = req.queryValue("provider");
    // An empty value is cleared before the provider check, which would otherwise have to judge an
    // empty name, and so that imported() receives no filter.
    if (provider && provider->empty()) provider.reset();
    if (provider && !isMailProvider(*provider))
      throw errors::invalidInput("Onbekende provider: kies gmail of outlook.");
    return ok(folderCountsJson(app, app.connections.imported(req.session->userId, provider)));
  });

  // Reports on sent messages across the request's scope, five unless limit says otherwise. Each
  // gets the fixed status "sent", its sentAt is the message's receivedAt, and only the addresses
  // of the to field are listed.
  addMailRoute(router, app, "GET", "/mail/debug/recent-send-status", [&app](const ApiRequest& req) {
    int limit = limitQuery(req, 5, 50);
    json items = json::array();
    for (const auto& m : app.mail.recentlySent(idsOf(scopeOf(app, req)), limit)) {
      json to = json::array();
      for (const auto& p : m.to) to.push_back(p.email);
      items.push_back({{"mailId", m.id},
                       {"threadId", m.threadId},
                       {"connectionId", m.accountId},
                       {"subject", m.subject},
                       {"to", to},
                       {"sentAt", m.receivedAt},
                       {"status", "sent"}});
    }
    return ok({{"items", items}});
  });
}

}  // namespace tarvel::ls
