// "/users/…".
#include <chrono>
#include <memory>

#include "routes.hpp"
#include "sign_in_throttle.hpp"
#include "text_rules.hpp"
#include "validation.hpp"

namespace tarvel::ls {

namespace {

// Counted in code points, whereas kMaxPasswordBytes counts bytes: eight two-byte letters pass as 8
// here and as 16 there. The refusal text in newPasswordFrom spells out the 8, so both have to
// change together.
constexpr size_t kMinPasswordLength = 8;
// Far above any real password; keeps a request from making the hash work on megabytes.
constexpr size_t kMaxPasswordBytes = 4096;
constexpr size_t kMaxNameLength = 200;
// Applied only when a desktop token is issued; redeeming one takes a state of any length that fits
// in the request.
constexpr size_t kMaxStateBytes = 512;

// Returns the normalised address, not the text as typed, so registration stores one spelling. A
// blank field and a malformed address get different messages, hence the separate trim test before
// normalising.
std::string emailFrom(const json& body) {
  std::string email = requireString(body, "email", "Vul je e-mailadres in.");
  if (trim(email).empty()) throw errors::invalidInput("Vul je e-mailadres in.");
  auto address = normalisedAddress(email);
  if (!address) throw errors::invalidInput("Vul een geldig e-mailadres in.");
  return *address;
}

std::string newPasswordFrom(const json& body) {
  std::string password = requireString(body, "password", "Vul een wachtwoord in.");
  if (codePointLength(password) < kMinPasswordLength)
    throw errors::invalidInput("Een wachtwoord moet minimaal 8 tekens zijn.");
  if (password.size() > kMaxPasswordBytes)
    throw errors::invalidInput("Dit wachtwoord is te lang.");
  // Nobody could type it again through the JSON forms.
  if (!isValidUtf8(password)) throw errors::invalidInput("Dit wachtwoord bevat ongeldige tekens.");
  return password;
}

// A name that is missing or holds only blanks counts as no name and gives nullopt, not an error.
// The length is measured after trimming, so surrounding spaces do not use up the 200.
std::optional<std::string> displayNameFrom(const json& body) {
  auto name = optionalString(body, "displayName", "Je naam moet tekst zijn.");
  if (!name) return std::nullopt;
  std::string trimmed = trim(*name);
  if (trimmed.empty()) return std::nullopt;
  if (!isPlainText(trimmed))
    throw errors::invalidInput("Je naam bevat tekens die niet zijn toegestaan.");
  if (codePointLength(trimmed) > kMaxNameLength)
    throw errors::invalidInput("Je naam mag hoogstens 200 tekens lang zijn.");
  return composed(trimmed);
}

// Starts a new session on each call, so call it only once the user has been established. The token
// goes out twice: in the body for callers that send it as a bearer token, and as a cookie for
// browsers.
ApiResponse signedIn(UserStore& users, const User& user, int status = 200) {
  std::string token = users.startSession(user.id);
  return ApiResponse{status, {{"token", token}, {"user", toJson(user)}}, {sessionCookie(token)}};
}

// One answer for every failed login, so the caller cannot tell an unknown address from a wrong
// password.
ApiError wrongCredentials() {
  return ApiError(401, "Onjuist e-mailadres of wachtwoord.", "INVALID_CREDENTIALS");
}

// Rounds up to whole minutes from 60 seconds on, so the text never promises too short a wait: 60
// gives "1 minuut", 61 gives (61 + 59) / 60 = 2, "2 minuten".
std::string waitText(std::int64_t seconds) {
  if (seconds < 60) return seconds == 1 ? "1 seconde" : std::to_string(seconds) + " seconden";
  std::int64_t minutes = (seconds + 59) / 60;
  return minutes == 1 ? "1 minuut" : std::to_string(minutes) + " minuten";
}

ApiResponse withRetryAfter(int status, json body, std::int64_t seconds) {
  ApiResponse out{status, std::move(body)};
  out.headers.emplace_back("Retry-After", std::to_string(seconds));
  return out;
}

// Rounds milliseconds up to seconds, with a minimum of 1: 1001 ms gives 2, and 0 ms still gives 1.
// The header carries these exact seconds even where waitText rounds the message to minutes.
ApiResponse tooManyAttempts(std::int64_t retryAfterMs) {
  std::int64_t seconds = std::max<std::int64_t>(1, (retryAfterMs + 999) / 1000);
  return withRetryAfter(429,
                        {{"error", "Te veel mislukte inlogpogingen. Probeer het over " +
                                       waitText(seconds) + " opnieuw."},
                         {"code", "TOO_MANY_ATTEMPTS"}},
                        seconds);
}

ApiResponse hashBusy() {
  return withRetryAfter(503,
                        {{"error", "Het is even te druk om in te loggen. Probeer het over een "
                                   "paar seconden opnieuw."},
                         {"code", "BUSY"}},
                        1);
}

// One password check under the throttle: a refusal to answer instead, or whether it matched.
struct Checked {
  // When this is set no verdict was reached and matched stays false, so callers must look here
  // first.
  std::optional<ApiResponse> refusal;
  bool matched = false;
};

// Runs check only if the throttle admits this account and client address, then reports the outcome
// back to it. The check must return whether the password was right; any exception from it other
// than PasswordHashBusy passes on to the caller.
template <class F>
Checked throttled(SignInThrottle& throttle, const std::string& account, const ApiRequest& req,
                  F&& check) {
  SignInThrottle::Refusal refusal{};
  auto attempt = throttle.begin(account, req.clientAddress, &refusal);
  if (!attempt) return {tooManyAttempts(refusal.retryAfterMs)};
  try {
    bool matched = check();
    if (matched) {
      attempt->succeeded();
    } else {
      attempt->failed();
    }
    return {std::nullopt, matched};
  } catch (const PasswordHashBusy&) {
    // The password was never judged, so neither succeeded() nor failed() is reported for this
    // attempt.
    return {hashBusy()};
  }
}

// Login and set-password both build their throttle key here, so guesses through either route count
// against the same account, whatever the letter case typed. If no folded key can be made, the
// address itself serves.
std::string accountKey(const std::string& email) {
  return caseFoldKey(trim(email)).value_or(email);
}

// An empty state is treated as an absent one, so the callers have a single "no state" case to
// handle.
std::optional<std::string> stateFrom(const json& body) {
  auto state = optionalString(body, "state", "De inlogstatus van de desktop-app is ongeldig.");
  if (state && state->empty()) return std::nullopt;
  return state;
}

}  // namespace

// The server appends "; Secure" to this text when the public URL is https, so it must not end in a
// semicolon.
std::string sessionCookie(const std::string& token) {
  auto maxAge = std::chrono::duration_cast<std::chrono::seconds>(UserStore::kSessionLifetime);
  return std::string(kSessionCookie) + "=" + token + "; Path=/; Max-Age=" +
         std::to_string(maxAge.count()) + "; HttpOnly; SameSite=Lax";
}

// Name and path must equal those in sessionCookie: a browser replaces a cookie only when they
// match, and would otherwise keep the old one.
std::string expiredSessionCookie() {
  return std::string(kSessionCookie) + "=; Path=/; Max-Age=0; HttpOnly; SameSite=Lax";
}

// The handlers keep references to app and its user store, so both must outlive the router. The
// throttle is shared by the login and set-password handlers and lives as long as they do.
void addUserRoutes(Router& router, AppContext& app) {
  UserStore& users = app.users;
  auto throttle = std::make_shared<SignInThrottle>(app.clock);

  router.add({"POST", "/users/register", false, [&users](const ApiRequest& req) {
                std::string email = emailFrom(req.body);
                std::string password = newPasswordFrom(req.body);
                auto displayName = displayNameFrom(req.body);
                try {
                  // All fields have been validated by now, so a bad request never reaches the
                  // costly hash. An empty result means the address is taken; the 409 thrown for it
                  // passes the catch below, which takes only a busy hash.
                  auto user = users.create(email, password, displayName);
                  if (!user)
                    throw ApiError(409, "Er bestaat al een account met dit e-mailadres.",
                                   "EMAIL_TAKEN");
                  return signedIn(users, *user, 201);
                } catch (const PasswordHashBusy&) {
                  return hashBusy();
                }
              }});

  router.add({"POST", "/users/login", false, [&users, throttle](const ApiRequest& req) {
                // Only trimmed, not checked for form: a malformed address fails like any unknown
                // one instead of getting its own message.
                std::string email =
                    trim(requireString(req.body, "email", "Vul je e-mailadres in."));
                if (email.empty()) throw errors::invalidInput("Vul je e-mailadres in.");
                std::string password =
                    requireString(req.body, "password", "Vul je wachtwoord in.");
                if (password.empty()) throw errors::invalidInput("Vul je wachtwoord in.");
                // Refused before the throttle and the hash, so an over-long password costs no
                // hashing and is not counted as an attempt.
                if (password.size() > kMaxPasswordBytes) throw wrongCredentials();
                // Filled from inside the lambda, because throttled() hands back only whether the
                // check matched.
                std::optional<User> user;
                auto checked = throttled(*throttle, accountKey(email), req, [&] {
                  user = users.checkPassword(email, password);
                  return user.has_value();
                });
                // Must come before the test on user, which is also empty after a refusal and would
                // turn a 429 or 503 into a 401.
                if (checked.refusal) return *checked.refusal;
                if (!user) throw wrongCredentials();
                return signedIn(users, *user);
              }});

  router.add({"POST", "/users/login-token", false, [&users](const ApiRequest& req) {
                std::string token =
                    requireString(req.body, "token", "Er ontbreekt een inlogcode.");
                auto user = users.redeemLoginToken(token, stateFrom(req.body));
                if (!user) {
                  throw ApiError(401, "Deze inloglink is ongeldig of verlopen.",
                                 "INVALID_LOGIN_TOKEN");
                }
                return signedIn(users, *user);
              }});

  // The browser sign-in page asks this for the desktop program: a one-time token bound to the
  // state the program is waiting for, so the session token itself never leaves the service.
  router.add({"POST", "/users/login-token/issue", true, [&users, &app](const ApiRequest& req) {
                auto state = stateFrom(req.body);
                // Here the state is mandatory, although stateFrom lets it be absent for redeeming.
                if (!state || state->size() > kMaxStateBytes)
                  throw errors::invalidInput("De inlogstatus van de desktop-app is ongeldig.");
                auto lifetime = std::chrono::duration_cast<std::chrono::milliseconds>(
                    UserStore::kDesktopTokenLifetime);
                std::string token = users.issueLoginToken(req.session->userId, lifetime, state);
                return ApiResponse{
                    200,
                    {{"token", token}, {"expiresAt", isoTime(app.clock.nowMs() + lifetime.count())}}};
              }});

  // Signing out always succeeds and ends every session the caller presented.
  router.add({"POST", "/users/logout", false, [&users, &app](const ApiRequest& req) {
                // Covers the bearer token and the cookie alike, not just the one that identified
                // the caller. With no tokens the loop does nothing and the answer still clears the
                // cookie.
                for (const auto& token : req.presentedTokens) {
                  users.endSession(token);
                  // The event hub knows sessions by token hash. Ending the session first means the
                  // token can no longer open a new stream once this one is closed.
                  app.events.endSession(tokenHash(token));
                }
                return ApiResponse{200, {{"ok", true}}, {expiredSessionCookie()}};
              }});

  router.add({"GET", "/users/me", true, [&users](const ApiRequest& req) {
                // The session is known to exist, but its user may not be found any more; that
                // reads as not signed in.
                auto user = users.findById(req.session->userId);
                if (!user) throw errors::notSignedIn();
                return ApiResponse{200, {{"user", toJson(*user)}}, {}};
              }});

  // Whoever holds only a session token cannot lock the owner out: changing a password needs the
  // current one, and ends the user's other sessions.
  router.add({"POST", "/users/set-password", true, [&users, &app, throttle](const ApiRequest& req) {
                auto user = users.findById(req.session->userId);
                if (!user) throw errors::notSignedIn();
                // Validated before the current password is checked, so an unusable new password
                // does not use up a throttled attempt.
                std::string password = newPasswordFrom(req.body);
                // An account without a password has nothing to compare with, so the session alone
                // is enough to set the first one.
                if (user->hasPassword) {
                  auto current = optionalString(req.body, "currentPassword",
                                                "Vul je huidige wachtwoord in.");
                  if (!current || current->empty())
                    throw errors::invalidInput("Vul je huidige wachtwoord in.");
                  auto checked = throttled(*throttle, accountKey(user->email), req, [&] {
                    // The size test short-circuits the hash. Unlike at login it sits inside the
                    // throttle, so an over-long value counts as a failed attempt.
                    return current->size() <= kMaxPasswordBytes &&
                           users.passwordMatches(user->id, *current);
                  });
                  if (checked.refusal) return *checked.refusal;
                  if (!checked.matched)
                    throw ApiError(403, "Je huidige wachtwoord klopt niet.", "WRONG_PASSWORD");
                }
                try {
                  // The hash of the caller's own session goes along so that this session can be
                  // spared.
                  users.setPassword(user->id, password, req.session->tokenHash);
                } catch (const PasswordHashBusy&) {
                  return hashBusy();
                }
                // Reached only after the password has changed; a busy hash returns earlier and
                // leaves the streams open.
                app.events.endUserStreams(user->id, req.session->tokenHash);
                return ApiResponse{200, {{"ok", true}}, {}};
              }});
}

}  // namespace tarvel::ls
