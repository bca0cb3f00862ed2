// The API's route families. Each adds its rows to the one route table.
#pragma once

#include <string>
#include <vector>

#include "ai_service.hpp"
#include "api.hpp"
#include "clock.hpp"
#include "connections.hpp"
#include "database.hpp"
#include "event_hub.hpp"
#include "mail/mail_store.hpp"
#include "mail/test_switches.hpp"
#include "reminders.hpp"
#include "oauth.hpp"
#include "users.hpp"

namespace tarvel::ls {

struct AppContext {
  Database& db;
  const Clock& clock;
  UserStore& users;
  ConnectionStore& connections;
  OAuthGrants& grants;
  // Known once the port is bound; the interface's own addresses.
  const std::vector<std::string>& allowedOrigins;
  EventHub& events;
  mail::MailStore& mail;
  mail::MailSwitches& mailSwitches;
  ReminderStore& reminders;
  ai::AiService& ai;
};

inline constexpr const char* kSessionCookie = "tarvel_session";

// Set-Cookie values that start and end the cookie session.
std::string sessionCookie(const std::string& token);
std::string expiredSessionCookie();

void addCoreRoutes(Router& router, AppContext& app);
void addUserRoutes(Router& router, AppContext& app);
void addMailboxRoutes(Router& router, AppContext& app);
void addOAuthRoutes(Router& router, AppContext& app);
void addEventRoutes(Router& router, AppContext& app);
void addMailReadRoutes(Router& router, AppContext& app);
void addMailActionRoutes(Router& router, AppContext& app);
void addCategoryAndReminderRoutes(Router& router, AppContext& app);
void addAiRoutes(Router& router, AppContext& app);
// The operators' console and AI costs (admin*.cpp).
void addAdminRoutes(Router& router, AppContext& app);

inline void addAllRoutes(Router& router, AppContext& app) {
  addCoreRoutes(router, app);
  addUserRoutes(router, app);
  addMailboxRoutes(router, app);
  addOAuthRoutes(router, app);
  addEventRoutes(router, app);
  addMailReadRoutes(router, app);
  addMailActionRoutes(router, app);
  addCategoryAndReminderRoutes(router, app);
  addAiRoutes(router, app);
  addAdminRoutes(router, app);
}

}  // namespace tarvel::ls
