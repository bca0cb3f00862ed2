#pragma once
// The service's /mail calls as the client makes them: where each goes, and what a failed answer
// means.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "tarvel/result.hpp"

namespace tarvel::mail {

inline constexpr std::int64_t kPageSize = 100;

// A failed answer: 404 is NOT_FOUND "Niet gevonden" whatever the body; otherwise API_ERROR with
// the body's JSON `error` text, else the body text, else "API fout (<status>)".
struct ServiceError {
  std::string code;
  std::string message;
};
ServiceError serviceError(int status, std::string_view body);

// encodeURIComponent
std::string encodeComponent(std::string_view s);

// One request: method, path with its query, and the JSON body (null for none).
struct Request {
  std::string method;
  std::string path;
  nlohmann::json body;
};

// What a call needs; the names follow the service's parameters. `conn` is the active mailbox's
// connection id.
struct CallInput {
  std::string call;
  std::optional<std::string> kind, conn, connectionId, folder, before, outlookSubfolderId, threadId,
      messageId, attachmentId, q, sourceMailId, action, accessToken;
  std::optional<std::int64_t> limit;
  std::optional<bool> isRead, inline_;
  std::optional<std::string> addLabel, removeLabel;
};

// The request of a call; nothing for a search whose text is too short to send (an empty query,
// or a deep search under two characters or without a connection). Errors name the missing field.
Result<std::optional<Request>> request(const CallInput& in);

}  // namespace tarvel::mail
