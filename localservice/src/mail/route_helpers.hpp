// What the mail routes share: which of the user's mailboxes a request means, its switches, and
// reading common query values.
#pragma once

#include <string>
#include <vector>

#include "routes.hpp"

namespace tarvel::ls::mail {

// "outlook" for "outlook:conn-…:…", else the `provider` query value, else "".
std::string providerOf(const ApiRequest& req, const std::string& id = {});

// The connections a request covers: `connectionId` when given (404 unless it is the user's and,
// with `provider`, of that provider), else every connection of `provider`, else all.
std::vector<OwnedConnection> scopeOf(AppContext& app, const ApiRequest& req);
std::vector<std::string> idsOf(const std::vector<OwnedConnection>& connections);

// A whole number from the query within [1, max]; `fallback` when absent.
int limitQuery(const ApiRequest& req, int fallback, int max);

// Adds a mail route whose handler first passes the test switches.
void addMailRoute(Router& router, AppContext& app, const std::string& method,
                  const std::string& pattern, ApiHandler handler,
                  std::string idParam = {});

inline ApiResponse ok(json body = {{"ok", true}}) { return ApiResponse{200, std::move(body), {}}; }

}  // namespace tarvel::ls::mail
