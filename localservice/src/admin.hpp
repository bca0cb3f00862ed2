// The operators' routes: the user list and its actions, and what the assistant costs. To anyone
// but an operator they answer as if they did not exist.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "routes.hpp"

namespace tarvel::ls::admin {

struct Operator {
  std::int64_t id = 0;
  std::string email;
};

// The signed-in caller when an operator; 404 NOT_FOUND (as for an unknown route) otherwise.
Operator requireOperator(Database& db, const ApiRequest& req);
// Inside a write: the caller's right checked again, so an operator whose right was just
// withdrawn cannot act on the way out.
void recheckOperator(Database& db, const Operator& actor);

// One row of the audit table: who (nobody for the start option), what, to whom, when.
void audit(Database& db, const Clock& clock, const Operator* actor, std::string_view action,
           std::optional<std::int64_t> targetId, const std::string& targetEmail,
           std::string_view detail = {});

// The start option: this address is an operator now, and when it registers later; an empty
// address names nobody.
void nameOperator(Database& db, const Clock& clock, const std::string& email);

void addUserAdminRoutes(Router& router, AppContext& app);
void addAiCostRoutes(Router& router, AppContext& app);

}  // namespace tarvel::ls::admin
