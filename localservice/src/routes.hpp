// The API's route families. Each adds its rows to the one route table.
#pragma once

#include <string>

#include "api.hpp"
#include "database.hpp"
#include "users.hpp"

namespace tarvel::ls {

struct AppContext {
  Database& db;
  UserStore& users;
};

inline constexpr const char* kSessionCookie = "tarvel_session";

// Set-Cookie values that start and end the cookie session.
std::string sessionCookie(const std::string& token);
std::string expiredSessionCookie();

void addCoreRoutes(Router& router, AppContext& app);
void addUserRoutes(Router& router, AppContext& app);

inline void addAllRoutes(Router& router, AppContext& app) {
  addCoreRoutes(router, app);
  addUserRoutes(router, app);
}

}  // namespace tarvel::ls
