// Connecting a mailbox of one's own mail server: the known settings of an address, and the
// connection itself (the login is tried first; the password is never answered or logged).
#include "body_reader.hpp"
#include "imap/imap_service.hpp"
#include "routes.hpp"
#include "tarvel/mail/known_providers.hpp"

namespace tarvel::ls {

namespace {

json toJson(const ::tarvel::mail::ServerSetting& s) {
  return {{"host", s.host}, {"port", s.port}, {"security", s.security}};
}

// Reads one of the two server blocks of the connect request, under "imap" or "smtp". The first
// field that fails throws, so a caller gets either a complete address or none. The host error
// carries its path from the nested reader, which keeps the two host fields of the form apart.
imap::ServerAddress serverFrom(const BodyReader& body, std::string_view key) {
  BodyReader server = body.object(key);
  std::string host = server.text("host", "Vul de servernaam in.");
  // The character set leaves out slashes, "@", spaces and line breaks, because the host is later
  // pasted into a URL: "mail.example.org" passes, "mail.example.org/x" does not. The lambda takes
  // unsigned char since isalnum is undefined for negative values.
  bool sane = !host.empty() && host.size() <= 253 &&
              std::all_of(host.begin(), host.end(), [](unsigned char c) {
                return std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '_';
              });
  if (!sane)
    throw ApiError(400, "Dit is geen geldige servernaam.", "INVALID_INPUT", server.pathOf("host"));
  auto port = server.integer("port", 1, 65535, "Kies een poort van 1 tot en met 65535.");
  auto security = server.oneOf("security", {"tls", "starttls", "none"});
  // The unchecked dereference leans on oneOf above: a word added to that list must also be known
  // to securityFrom.
  return {host, static_cast<int>(port), *imap::securityFrom(security)};
}

}  // namespace

// The handlers run long after this function has returned and hold a reference to app.imap, so the
// context must outlive the router.
void addImapRoutes(Router& router, AppContext& app) {
  imap::ImapService& service = app.imap;

  // No session needed to look settings up would leak nothing, but the form is shown signed in.
  router.add({"GET", "/auth/imap/provider", true, [](const ApiRequest& req) {
                // A missing address is looked up as an empty one, and an unknown provider is an
                // ordinary 200 answer with "known" false, not an error.
                auto email = req.queryValue("email").value_or("");
                auto known = ::tarvel::mail::knownProvider(email);
                if (!known) return ApiResponse{200, json{{"known", false}}};
                json answer = {{"known", true},
                               {"provider", known->id},
                               {"imap", toJson(known->imap)},
                               {"smtp", toJson(known->smtp)},
                               {"needsAppPassword", known->needsAppPassword}};
                return ApiResponse{200, answer};
              }});

  // All fields are read and checked before connect is called, so bad input never causes a login
  // attempt. Only ImapFailure is turned into an answer here; an ApiError from the checks passes on
  // to the caller of the handler.
  router.add({"POST", "/auth/imap/connect", true, [&service](const ApiRequest& req) {
                BodyReader body(req.body);
                imap::MailboxSettings s;
                s.email = body.text("email", "Vul je e-mailadres in.");
                if (s.email.find('@') == std::string::npos || s.email.size() > 320)
                  throw ApiError(400, "Dit is geen geldig e-mailadres.", "INVALID_INPUT", "email");
                s.displayName = body.optionalText("displayName");
                s.imap = serverFrom(body, "imap");
                s.smtp = serverFrom(body, "smtp");
                // An omitted user name falls back to the address here, and one sent as an empty
                // string does so on the next line.
                s.user = body.optionalText("username").value_or(s.email);
                if (s.user.empty()) s.user = s.email;
                s.password = body.text("password", "Vul het wachtwoord in.");
                if (s.password.empty() || s.password.size() > 1024)
                  throw ApiError(400, "Vul het wachtwoord in.", "INVALID_INPUT", "password");
                s.trustedCertificate = body.optionalText("trustedCertificate");
                try {
                  std::string id = service.connect(req.session->userId, s);
                  return ApiResponse{201, {{"connectionId", id}, {"provider", "imap"}}, {}};
                } catch (const imap::ImapFailure& e) {
                  auto error = imap::describe(e.error, s.imap.host);
                  json answer = {{"error", error.message}, {"code", error.code}};
                  // The key is present only when the failure carries a fingerprint, so a client
                  // has to test for it.
                  if (error.fingerprint) answer["fingerprint"] = *error.fingerprint;
                  // An unreachable mail server is an upstream failure (502); the other failures
                  // count as something the user can correct (400).
                  int status = error.code == "IMAP_UNREACHABLE" ? 502 : 400;
                  return ApiResponse{status, answer, {}};
                }
              }});

  router.add({"POST", "/auth/imap/connections/:id/sync", true, [&service](const ApiRequest& req) {
                // Another user's connection and one that does not exist both end as the same 404.
                if (!service.syncNow(req.session->userId, req.param("id"))) throw errors::notFound();
                return ApiResponse{202, {{"ok", true}}, {}};
              }});
}

}  // namespace tarvel::ls
