/*
 * Builds the HTTP request for a named mail call and turns a failed response into an error.
 * request() picks the branch by call name, checks the fields that branch needs, and joins an
 * encoded path with a Query that leaves out absent parameters. Its result has three outcomes: an
 * error for bad arguments, an empty optional when there is nothing to ask, or a request.
 * serviceError works on the response side and does not depend on the call.
 */
#include "tarvel/mail/requests.hpp"

#include <array>

#include "tarvel/bridge/registry.hpp"
#include "tarvel/mail/folders.hpp"
#include "tarvel/mail/provider.hpp"
#include "tarvel/text/utf.hpp"

namespace tarvel::mail {
namespace {

using nlohmann::json;

// Reports a missing field under the bridge's own code for bad arguments, so it is told apart from
// errors of the service.
Error missing(std::string_view field, std::string_view call) {
  return Error{bridge::kBadArguments,
               std::string(field) + " is missing: the call " + std::string(call) + " needs it"};
}

// "?a=1&b=2" from the parameters that have a value, in order.
class Query {
 public:
  // An absent value is skipped, but a present empty one is written as "name="; callers wrap a
  // value in nonEmpty where empty must count as absent.
  Query& add(std::string_view name, const std::optional<std::string>& value) {
    if (value) {
      // The first parameter that is really written gets the "?", whichever ones were skipped
      // before it.
      text_ += text_.empty() ? '?' : '&';
      text_ += std::string(name) + "=" + encodeComponent(*value);
    }
    return *this;
  }
  [[nodiscard]] const std::string& str() const { return text_; }

 private:
  std::string text_;
};

std::optional<std::string> nonEmpty(const std::optional<std::string>& s) {
  return s && !s->empty() ? s : std::nullopt;
}

}  // namespace

// A 404 gets a fixed text whatever the body says. Otherwise the message is the JSON `error`
// string, else the whole body, else a text with the status.
ServiceError serviceError(int status, std::string_view body) {
  if (status == 404) return {"NOT_FOUND", "Niet gevonden"};
  std::string message;
  // The last argument turns parse exceptions off; a body that is not JSON comes back as discarded.
  const json parsed = json::parse(body, nullptr, false);
  if (!parsed.is_discarded() && parsed.is_object() && parsed.contains("error") &&
      parsed["error"].is_string()) {
    message = parsed["error"].get<std::string>();
  } else if (!text::trim(body).empty()) {
    // Reached as well by valid JSON without a text `error`, which is then shown raw.
    message = std::string(body);
  } else {
    message = "API fout (" + std::to_string(status) + ")";
  }
  return {"API_ERROR", std::move(message)};
}

// Keeps the same characters as JavaScript's encodeURIComponent and writes every other byte as a
// percent sign with two hex digits. It works on bytes, so "é" in UTF-8 becomes "%C3%A9" and "/"
// becomes "%2F", which keeps an id within one path segment.
std::string encodeComponent(std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  // Unsigned, because a negative char would give a negative index into kHex.
  for (unsigned char c : s) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_' || c == '.' || c == '!' || c == '~' || c == '*' ||
                      c == '\'' || c == '(' || c == ')';
    if (keep) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

Result<std::optional<Request>> request(const CallInput& in) {
  const std::string& call = in.call;
  // An empty connection counts as none, so the branches below can test `conn` for presence alone.
  const auto conn = nonEmpty(in.conn);
  auto threadPath = [&]() -> Result<std::string> {
    if (!in.threadId) return missing("threadId", call);
    return "/mail/threads/" + encodeComponent(*in.threadId);
  };
  auto messagePath = [&]() -> Result<std::string> {
    if (!in.messageId) return missing("messageId", call);
    return "/mail/messages/" + encodeComponent(*in.messageId);
  };
  auto post = [](std::string path, json body = nullptr) {
    return std::optional<Request>(Request{"POST", std::move(path), std::move(body)});
  };
  auto get = [](std::string path) {
    return std::optional<Request>(Request{"GET", std::move(path), nullptr});
  };
  const bool needsKind = call == "sync" || call == "folders" || call == "threads" || call == "send";
  // Checked before the branches, because sync and send dereference in.kind without a test of their
  // own.
  if (needsKind && !in.kind) return missing("kind", call);

  if (call == "sync") {
    return post("/mail/sync/" + encodeComponent(*in.kind) +
                Query().add("connectionId", conn).str());
  }
  if (call == "events") {
    return get("/mail/events" + Query().add("access_token", nonEmpty(in.accessToken)).str());
  }
  if (call == "folders") {
    return get("/mail/folders" + Query().add("provider", in.kind).add("connectionId", conn).str());
  }
  if (call == "threads") {
    if (!in.folder) return missing("folder", call);
    // The subfolder is silently left out for a folder that does not take one, such as "inbox".
    const bool subfolder = in.outlookSubfolderId && acceptsSubfolderRestriction(*in.folder);
    // An explicit connectionId goes before the general `conn`, and the limit falls back to
    // kPageSize, so it is always sent.
    return get("/mail/threads" +
               Query()
                   .add("provider", in.kind)
                   .add("folder", in.folder)
                   .add("limit", std::to_string(in.limit.value_or(kPageSize)))
                   .add("connectionId", nonEmpty(in.connectionId) ? in.connectionId : conn)
                   .add("outlookSubfolderId", subfolder ? in.outlookSubfolderId : std::nullopt)
                   .add("before", in.before)
                   .str());
  }
  if (call == "thread") {
    auto p = threadPath();
    if (!p) return p.error();
    return get(p.value());
  }
  if (call == "message") {
    auto p = messagePath();
    if (!p) return p.error();
    return get(p.value());
  }
  if (call == "search") {
    const std::string q(text::trim(in.q.value_or("")));
    // A blank search is no error: the result succeeds with an empty optional, and the caller has
    // nothing to send.
    if (q.empty()) return std::optional<Request>();
    // Without a limit the parameter is left out, unlike in the threads call, which fills in a
    // default.
    std::optional<std::string> limit;
    if (in.limit) limit = std::to_string(*in.limit);
    return get("/mail/threads/search" +
               Query().add("q", q).add("limit", limit).add("connectionId", conn).str());
  }
  if (call == "deepSearch") {
    const std::string q(text::trim(in.q.value_or("")));
    // The minimum is two UTF-16 units after trimming. A shorter text or no connection gives an
    // empty optional, not an error.
    if (text::utf16Length(q) < 2 || !nonEmpty(in.connectionId)) return std::optional<Request>();
    return post("/mail/threads/search/deep",
                {{"q", q}, {"connectionId", *in.connectionId}, {"limit", in.limit.value_or(50)}});
  }
  if (call == "backfill") {
    json body = {{"limit", in.limit.value_or(200)}};
    // The key is added only when there is a connection, so the body never carries a null or empty
    // one.
    if (auto c = nonEmpty(in.connectionId) ? in.connectionId : conn) body["connectionId"] = *c;
    return post("/mail/attachments/backfill-text", std::move(body));
  }
  if (call == "send") {
    // sendConnection prefers the connection of the source mail over `conn`; when neither exists
    // the parameter is left out.
    const auto connection = sendConnection(*in.kind, in.sourceMailId, conn);
    return post("/mail/send" +
                Query().add("provider", in.kind).add("connectionId", connection).str());
  }
  // These calls share the message path, so a missing messageId is reported before any field of
  // their own.
  if (call == "refetch" || call == "read" || call == "labels" || call == "meetingResponse" ||
      call == "attachmentFile") {
    auto p = messagePath();
    if (!p) return p.error();
    if (call == "refetch") return post(p.value() + "/refetch");
    if (call == "read") {
      if (!in.isRead) return missing("isRead", call);
      return post(p.value() + "/read", {{"isRead", *in.isRead}});
    }
    if (call == "labels") {
      // One of the two labels is enough; with neither, the error names addLabel.
      if (!in.addLabel && !in.removeLabel) return missing("addLabel", call);
      json add = json::array(), remove = json::array();
      if (in.addLabel) add.push_back(*in.addLabel);
      if (in.removeLabel) remove.push_back(*in.removeLabel);
      // Both lists are always sent, and the one without a label stays an empty array.
      return post(p.value() + "/labels", {{"add", add}, {"remove", remove}});
    }
    if (call == "meetingResponse") {
      if (!in.action) return missing("action", call);
      return post(p.value() + "/meeting-response", {{"action", *in.action}});
    }
    // Only attachmentFile is left at this point, since the other calls of the group have returned.
    // A call added to the group needs its own return above.
    if (!in.attachmentId) return missing("attachmentId", call);
    return get(p.value() + "/attachments/" + encodeComponent(*in.attachmentId) + "/file" +
               (in.inline_.value_or(false) ? "?inline=1" : ""));
  }
  // The call name doubles as the last part of the path, so a new move only needs a name here if
  // its path follows the same pattern.
  static constexpr std::array<std::string_view, 5> kMoves = {"archive", "trash", "spam", "restore",
                                                             "spam-newsletter"};
  for (auto m : kMoves) {
    if (call != m) continue;
    auto p = threadPath();
    if (!p) return p.error();
    return post(p.value() + "/" + std::string(m));
  }
  if (call == "folderTree") {
    // This call takes its connection from connectionId alone and does not fall back to `conn`.
    if (!nonEmpty(in.connectionId)) return missing("connectionId", call);
    return get("/mail/outlook/mailbox-folder-tree" +
               Query().add("connectionId", in.connectionId).str());
  }
  return Error{bridge::kBadArguments, "unknown call: " + call};
}

}  // namespace tarvel::mail
