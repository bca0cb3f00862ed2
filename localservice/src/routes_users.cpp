// "/users/…".
#include <chrono>

#include "routes.hpp"
#include "validation.hpp"

namespace tarvel::ls {

namespace {

constexpr size_t kMinPasswordLength = 8;
// Far above any real password; keeps a request from making the hash work on megabytes.
constexpr size_t kMaxPasswordBytes = 4096;
constexpr size_t kMaxNameLength = 200;

std::string emailFrom(const json& body) {
  std::string email = trim(requireString(body, "email", "Vul je e-mailadres in."));
  if (email.empty()) throw errors::invalidInput("Vul je e-mailadres in.");
  if (!looksLikeEmail(email)) throw errors::invalidInput("Vul een geldig e-mailadres in.");
  return email;
}

std::string newPasswordFrom(const json& body) {
  std::string password = requireString(body, "password", "Vul een wachtwoord in.");
  if (codePointLength(password) < kMinPasswordLength)
    throw errors::invalidInput("Een wachtwoord moet minimaal 8 tekens zijn.");
  if (password.size() > kMaxPasswordBytes)
    throw errors::invalidInput("Dit wachtwoord is te lang.");
  return password;
}

std::optional<std::string> displayNameFrom(const json& body) {
  auto name = optionalString(body, "displayName", "Je naam moet tekst zijn.");
  if (!name) return std::nullopt;
  std::string trimmed = trim(*name);
  if (trimmed.empty()) return std::nullopt;
  if (codePointLength(trimmed) > kMaxNameLength)
    throw errors::invalidInput("Je naam mag hoogstens 200 tekens lang zijn.");
  return trimmed;
}

ApiResponse signedIn(UserStore& users, const User& user, int status = 200) {
  std::string token = users.startSession(user.id);
  return ApiResponse{status, {{"token", token}, {"user", toJson(user)}}, {sessionCookie(token)}};
}

ApiError wrongCredentials() {
  return ApiError(401, "Onjuist e-mailadres of wachtwoord.", "INVALID_CREDENTIALS");
}

}  // namespace

std::string sessionCookie(const std::string& token) {
  auto maxAge = std::chrono::duration_cast<std::chrono::seconds>(UserStore::kSessionLifetime);
  return std::string(kSessionCookie) + "=" + token + "; Path=/; Max-Age=" +
         std::to_string(maxAge.count()) + "; HttpOnly; SameSite=Lax";
}

std::string expiredSessionCookie() {
  return std::string(kSessionCookie) + "=; Path=/; Max-Age=0; HttpOnly; SameSite=Lax";
}

void addUserRoutes(Router& router, AppContext& app) {
  UserStore& users = app.users;

  router.add({"POST", "/users/register", false, [&users](const ApiRequest& req) {
                std::string email = emailFrom(req.body);
                std::string password = newPasswordFrom(req.body);
                auto displayName = displayNameFrom(req.body);
                auto user = users.create(email, password, displayName);
                if (!user)
                  throw ApiError(409, "Er bestaat al een account met dit e-mailadres.",
                                 "EMAIL_TAKEN");
                return signedIn(users, *user, 201);
              }});

  router.add({"POST", "/users/login", false, [&users](const ApiRequest& req) {
                std::string email =
                    trim(requireString(req.body, "email", "Vul je e-mailadres in."));
                if (email.empty()) throw errors::invalidInput("Vul je e-mailadres in.");
                std::string password =
                    requireString(req.body, "password", "Vul je wachtwoord in.");
                if (password.empty()) throw errors::invalidInput("Vul je wachtwoord in.");
                if (password.size() > kMaxPasswordBytes) throw wrongCredentials();
                auto user = users.checkPassword(email, password);
                if (!user) throw wrongCredentials();
                return signedIn(users, *user);
              }});

  router.add({"POST", "/users/login-token", false, [&users](const ApiRequest& req) {
                std::string token =
                    requireString(req.body, "token", "Er ontbreekt een inlogcode.");
                auto user = users.redeemLoginToken(token);
                if (!user) {
                  throw ApiError(401, "Deze inloglink is ongeldig of verlopen.",
                                 "INVALID_LOGIN_TOKEN");
                }
                return signedIn(users, *user);
              }});

  // Signing out always succeeds and ends every session the caller presented.
  router.add({"POST", "/users/logout", false, [&users](const ApiRequest& req) {
                for (const auto& token : req.presentedTokens) users.endSession(token);
                return ApiResponse{200, {{"ok", true}}, {expiredSessionCookie()}};
              }});

  router.add({"GET", "/users/me", true, [&users](const ApiRequest& req) {
                auto user = users.findById(req.session->userId);
                if (!user) throw errors::notSignedIn();
                return ApiResponse{200, {{"user", toJson(*user)}}, {}};
              }});

  router.add({"POST", "/users/set-password", true, [&users](const ApiRequest& req) {
                users.setPassword(req.session->userId, newPasswordFrom(req.body));
                return ApiResponse{200, {{"ok", true}}, {}};
              }});
}

}  // namespace tarvel::ls
