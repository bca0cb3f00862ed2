// The OAuth start of the stand-in service. The browser reaches the start page by a top-level
// navigation that carries no bearer header, so an authenticated request first obtains a short-lived
// single-use ticket for the address; the page then hands out a single-use state for its form.
// Only hashes of tickets and states are stored.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clock.hpp"
#include "database.hpp"

namespace tarvel::ls {

struct OAuthGrant {
  std::int64_t userId = 0;
  std::string provider;
  std::optional<int> months;
  std::optional<std::string> returnTo;
};

class OAuthGrants {
 public:
  static constexpr std::chrono::minutes kTicketLifetime{2};
  // Long enough to read the page before pressing the button.
  static constexpr std::chrono::minutes kStateLifetime{15};

  OAuthGrants(Database& db, const Clock& clock) : db_(db), clock_(clock) {}

  std::string issueTicket(const OAuthGrant& grant);
  std::string issueState(const OAuthGrant& grant);
  // Valid once, before it expires, and only for the provider it was issued for.
  std::optional<OAuthGrant> redeemTicket(const std::string& token, const std::string& provider);
  std::optional<OAuthGrant> redeemState(const std::string& token, const std::string& provider);

 private:
  std::string issue(const char* kind, const OAuthGrant& grant, std::chrono::milliseconds lifetime);
  std::optional<OAuthGrant> redeem(const char* kind, const std::string& token,
                                   const std::string& provider);

  Database& db_;
  const Clock& clock_;
};

// "http://localhost:8787" of "http://localhost:8787/path?x#y"; nothing for an address that is
// not absolute http(s) or that hides another host (user info, backslashes, control characters).
std::optional<std::string> originOf(std::string_view address);
// The address itself when it is an interface address under one of the allowed origins.
std::optional<std::string> allowedReturnAddress(std::string_view address,
                                                const std::vector<std::string>& allowedOrigins);
// Adds mail_connected=1, provider and connectionId to the query, before any fragment.
std::string withConnectedParams(const std::string& address, const std::string& provider,
                                const std::string& connectionId);

}  // namespace tarvel::ls
