// The API's route families. Each adds its rows to the one route table.
#pragma once

#include <string>
#include <vector>

#include "address_proofs.hpp"
#include "ai_service.hpp"
#include "api.hpp"
#include "clock.hpp"
#include "connections.hpp"
#include "database.hpp"
#include "event_hub.hpp"
#include "imap/imap_service.hpp"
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
  AddressProofs& addressProofs;
  // What the service may store for one user (see storage_quota.hpp).
  std::int64_t storageQuotaBytes;
  imap::ImapService& imap;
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
// Mailboxes of one's own mail server (IMAP and SMTP).
void addImapRoutes(Router& router, AppContext& app);
// The calendar of each mailbox connection ("/calendar/events").
void addCalendarRoutes(Router& router, AppContext& app);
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
  addImapRoutes(router, app);
  addCalendarRoutes(router, app);
  addAdminRoutes(router, app);
}

}  // namespace tarvel::ls
