// The OAuth stand-in: "/auth/oauth-status", "/auth/{provider}/start-ticket" and the start page.
// No Google or Microsoft sign-in exists here; the page connects a sample mailbox instead.
#include <algorithm>

#include "body_reader.hpp"
#include "tarvel/text/html.hpp"
#include "routes.hpp"
#include "sample_mailbox.hpp"
#include "validation.hpp"

namespace tarvel::ls {

namespace {

// Used when neither the query nor the ticket names a period, and again on the post if the grant
// holds none.
constexpr int kDefaultMonths = 12;

using tarvel::text::escapeHtml;

// Every provider other than "outlook" gets the second name, so a new provider needs a case here.
std::string signInName(const std::string& provider) {
  return provider == "outlook" ? "Microsoft" : "Google";
}

// 0 is a real choice, not a missing value, and gets its own text; 12 gives "12 maanden".
std::string monthsText(int months) {
  if (months == 0) return "Schoon — alleen nieuwe mail vanaf nu";
  return std::to_string(months) + " maanden";
}

// The title is escaped here but the body is inserted as markup, so whoever builds a body must
// escape each value in it.
std::string pageHtml(const std::string& title, const std::string& body) {
  return "<!doctype html>\n<html lang=\"nl\"><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
         "<title>" +
         escapeHtml(title) +
         " — Tarvel</title><style>"
         "body{font:16px/1.5 system-ui,sans-serif;background:#0f172a;color:#e2e8f0;margin:0}"
         "main{max-width:32rem;margin:4rem auto;padding:2rem;background:#1e293b;border-radius:12px}"
         "h1{font-size:1.4rem;margin:0 0 1rem}.note{color:#94a3b8}dt{color:#94a3b8}"
         "dd{margin:0 0 .5rem}button{font:inherit;padding:.6rem 1.4rem;border:0;border-radius:8px;"
         "background:#14b8a6;color:#0f172a;cursor:pointer}a{color:#5eead4;margin-left:1rem}"
         "</style></head><body><main>" +
         body + "</main></body></html>\n";
}

// formOrigin: where the page's form may end up; the form's answer redirects to the interface.
ApiResponse page(int status, const std::string& title, const std::string& body,
                 const std::string& formOrigin = {}) {
  ApiResponse out;
  out.status = status;
  out.html = pageHtml(title, body);
  // Scripts and outside resources are blocked by default-src; the inline style block of pageHtml
  // needs the style-src exception. Browsers can apply form-action to the redirect after a post as
  // well, so without formOrigin the way back to the interface could be stopped.
  out.headers.emplace_back("Content-Security-Policy",
                           "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'" +
                               (formOrigin.empty() ? "" : " " + formOrigin) +
                               "; frame-ancestors 'none'; base-uri 'none'");
  return out;
}

// Pages answer their failures as pages, since a person reads them, not the interface.
template <class F>
ApiHandler pageRoute(F fn) {
  // The wrapped function is copied into the handler, since the handler outlives this call. Only
  // ApiError becomes a page, with its own status kept; other exceptions pass through to the
  // caller.
  return [fn](const ApiRequest& req) -> ApiResponse {
    try {
      return fn(req);
    } catch (const ApiError& e) {
      return page(e.status(), "Koppelen niet gelukt",
                  "<h1>Koppelen niet gelukt</h1><p>" + escapeHtml(e.what()) + "</p>");
    }
  };
}

// Handlers call this first, because the provider goes on into grants, addresses and page texts.
std::string providerParam(const ApiRequest& req) {
  const std::string& provider = req.param("provider");
  if (!isMailProvider(provider)) throw errors::notFound();
  return provider;
}

int monthsFrom(const std::string& text) {
  // The order of the tests matters: length and digits are checked before std::stoi sees the text,
  // so it can neither throw nor overflow. "0", "07" and "36" pass, while "37", "-1" and "007" are
  // refused.
  if (text.empty() || text.size() > 2 ||
      text.find_first_not_of("0123456789") != std::string::npos ||
      std::stoi(text) > kMaxSyncMonths) {
    throw errors::invalidInput("Kies een importperiode van 0 tot 36 maanden.");
  }
  return std::stoi(text);
}

ApiError returnNotAllowed() {
  return ApiError(400, "Dit terugkeeradres is niet toegestaan.", "RETURN_NOT_ALLOWED");
}

// Covers every case in which a ticket or state yields no usable grant, so the caller is not told
// whether it was unknown, used or too old.
ApiError startExpired() {
  return ApiError(401,
                  "Deze koppellink is verlopen of al gebruikt. Start het koppelen opnieuw "
                  "vanuit Tarvel.",
                  "START_EXPIRED");
}

// An address the caller named must be one of the interface's own; nothing named is fine.
std::optional<std::string> namedReturn(const std::optional<std::string>& wanted,
                                       const std::vector<std::string>& origins) {
  // An empty result means that nothing was named and the caller may look for a fallback. A named
  // address that is refused throws, so it is not silently replaced by another.
  if (!wanted) return std::nullopt;
  auto address = allowedReturnAddress(*wanted, origins);
  if (!address) throw returnNotAllowed();
  return address;
}

// Where the browser goes back to when the start did not name it: the page that navigated here,
// else the page that asked for the ticket, else this service's own interface.
std::string impliedReturn(const ApiRequest& req, const std::optional<OAuthGrant>& ticket,
                          const std::vector<std::string>& origins) {
  // Each candidate passes through allowedReturnAddress, also the one stored in the ticket, so a
  // header or an old grant cannot bring in an address outside the list. A candidate that fails
  // just hands over to the next.
  if (auto referer = allowedReturnAddress(req.header("referer"), origins)) return *referer;
  if (ticket && ticket->returnTo) {
    if (auto asked = allowedReturnAddress(*ticket->returnTo, origins)) return *asked;
  }
  if (auto own = allowedReturnAddress("http://" + req.header("host") + "/", origins)) return *own;
  // An entry in the list need not give an address a browser can return to, so the entries are
  // tried in order until one does.
  for (const auto& origin : origins) {
    if (auto address = allowedReturnAddress(origin + "/", origins)) return *address;
  }
  throw returnNotAllowed();
}

std::string startPageBody(const std::string& provider, const User& user, int months,
                          const std::string& state, const std::string& returnTo) {
  // Escaped straight away, so the line below can wrap it in the display name without escaping it a
  // second time.
  std::string who = escapeHtml(user.email);
  if (user.displayName) who = escapeHtml(*user.displayName) + " (" + who + ")";
  std::string html = "<h1>" + providerName(provider) + " koppelen</h1>";
  html += "<p class=\"note\">Dit is de lokale testservice van Tarvel. Er wordt hier niet bij " +
          signInName(provider) +
          " ingelogd: als je doorgaat, wordt een voorbeeldmailbox gekoppeld.</p>";
  html += "<dl><dt>Ingelogd als</dt><dd>" + who + "</dd>";
  html += "<dt>Importperiode</dt><dd>" + escapeHtml(monthsText(months)) + "</dd></dl>";
  // The relative action resolves to this page's own path, which keeps the provider and drops the
  // query string, so the ticket is not sent along with the post.
  html += "<form method=\"post\" action=\"start\">";
  // The stand-in's account chooser: another address connects a second mailbox of this kind.
  html += "<label>Mailbox <input type=\"email\" name=\"email\" required value=\"" +
          escapeHtml(user.email) + "\"></label>";
  html += "<p class=\"note\">Een ander adres dan dat van je account bevestig je met een code die "
          "de lokale service in zijn venster toont.</p>";
  // The form carries just the state token. User, period and return address stay in the grant
  // behind it and cannot be changed by editing the form.
  html += "<input type=\"hidden\" name=\"state\" value=\"" + escapeHtml(state) + "\">";
  html += "<button type=\"submit\">Doorgaan</button>";
  html += "<a href=\"" + escapeHtml(returnTo) + "\">Annuleren</a></form>";
  return html;
}

// The second step for an address that is not the account's own: the code from the console.
std::string codePageBody(const std::string& provider, const std::string& address,
                         const std::string& state, const std::string& returnTo,
                         const std::string& problem) {
  std::string html = "<h1>" + providerName(provider) + "-adres bevestigen</h1>";
  if (!problem.empty()) html += "<p role=\"alert\">" + escapeHtml(problem) + "</p>";
  html += "<p>Om " + escapeHtml(address) +
          " te koppelen, vul je de code van zes cijfers in die de lokale service in zijn venster "
          "(of log) heeft gezet.</p>";
  html += "<form method=\"post\" action=\"start\">";
  // The code is checked against an address, so the second post must name the same one. Without
  // this field the post would fall back to the account's own address.
  html += "<input type=\"hidden\" name=\"email\" value=\"" + escapeHtml(address) + "\">";
  html += "<label>Code <input name=\"code\" inputmode=\"numeric\" autocomplete=\"one-time-code\" "
          "maxlength=\"6\" required></label>";
  html += "<input type=\"hidden\" name=\"state\" value=\"" + escapeHtml(state) + "\">";
  html += "<button type=\"submit\">Bevestigen</button>";
  html += "<a href=\"" + escapeHtml(returnTo) + "\">Annuleren</a></form>";
  return html;
}

// An address that is not the account's own connects only once its code was given: the first
// post shows a code on the console and asks for it; each answer gets a fresh single-use state.
std::optional<ApiResponse> proveAddress(AppContext& app, const std::string& provider,
                                        const OAuthGrant& grant, const User& user,
                                        const std::string& address,
                                        const std::optional<std::string>& code) {
  // An empty result means the address may be connected; a response is the page to show first.
  if (app.addressProofs.holds(user, address)) return std::nullopt;
  std::string problem;
  int status = 200;
  const std::string tooMany =
      "Er zijn het afgelopen uur te veel codes voor dit adres gemaakt. Probeer het later opnieuw.";
  // A code of nothing but spaces counts as not given: it leads to a new code and is not checked as
  // a wrong one.
  if (!code || trim(*code).empty()) {
    if (!app.addressProofs.issue(user, address)) {
      status = 429;
      problem = tooMany;
    }
  } else {
    switch (app.addressProofs.check(user, address, trim(*code))) {
      case AddressProofs::Check::Proven:
        return std::nullopt;
      // No code is issued here: the page asks again for the one already shown.
      case AddressProofs::Check::Wrong:
        status = 400;
        problem = "Deze code klopt niet. Kijk in het venster van de lokale service.";
        break;
      case AddressProofs::Check::NoCode:
        // A new code, so the page goes on working.
        status = 400;
        problem = app.addressProofs.issue(user, address)
                      ? "Deze code is verlopen of te vaak fout ingevuld. Er staat een nieuwe code "
                        "in het venster van de lokale service."
                      : tooMany;
        break;
    }
  }
  // The post has already spent the state it came with, so the page needs a new one for the same
  // grant, also when it reports a problem. The caller must have checked that the grant has a
  // return address, since it is dereferenced below.
  std::string state = app.grants.issueState(grant);
  return page(status, providerName(provider) + "-adres bevestigen",
              codePageBody(provider, address, state, *grant.returnTo, problem),
              originOf(*grant.returnTo).value_or(""));
}

}  // namespace

void addOAuthRoutes(Router& router, AppContext& app) {
  router.add({"GET", "/auth/oauth-status", false, [](const ApiRequest&) {
                return ApiResponse{200, {{"gmail", true}, {"outlook", true}}, {}};
              }});

  router.add({"POST", "/auth/:provider/start-ticket", true, [&app](const ApiRequest& req) {
                std::string provider = providerParam(req);
                // The period and return address start empty; an absent period stays so, and the
                // start page then picks its default.
                OAuthGrant grant{req.session->userId, provider, std::nullopt, std::nullopt};
                BodyReader body(req.body);
                if (auto months = body.optionalInteger(
                        "months", 0, kMaxSyncMonths, "Kies een importperiode van 0 tot 36 maanden."))
                  grant.months = static_cast<int>(*months);
                // A refused address throws here, before a ticket has been issued.
                grant.returnTo = namedReturn(
                    body.optionalText("returnTo", "Het terugkeeradres moet tekst zijn."),
                    app.allowedOrigins);
                // A browser's own request names its page's origin; the desktop window's origin
                // is no address a browser can go back to, so it is skipped.
                if (!grant.returnTo)
                  grant.returnTo =
                      allowedReturnAddress(req.header("origin") + "/", app.allowedOrigins);
                std::string ticket = app.grants.issueTicket(grant);
                std::string url = "/api/auth/" + provider + "/start?ticket=" + ticket;
                // The start page reads the period from the query before it looks in the ticket, so
                // this value and the stored one must agree.
                if (grant.months) url += "&months=" + std::to_string(*grant.months);
                // Derived from the constant that belongs to the tickets, so the expiry told to the
                // caller follows when that constant changes.
                auto lifetime = std::chrono::duration_cast<std::chrono::milliseconds>(
                    OAuthGrants::kTicketLifetime);
                return ApiResponse{200,
                                   {{"ticket", ticket},
                                    {"url", url},
                                    {"expiresAt", isoTime(app.clock.nowMs() + lifetime.count())}},
                                   {}};
              }});

  router.add({"GET", "/auth/:provider/start", false, pageRoute([&app](const ApiRequest& req) {
                std::string provider = providerParam(req);
                // A look at the headers (link previews) must not spend the ticket.
                if (req.method == "HEAD")
                  return page(200, providerName(provider) + " koppelen", "");
                // Checked before the ticket is redeemed, so a refused return address does not cost
                // the user the ticket.
                auto returnTo = namedReturn(req.queryValue("returnTo"), app.allowedOrigins);
                std::optional<OAuthGrant> ticket;
                if (auto token = req.queryValue("ticket"))
                  ticket = app.grants.redeemTicket(*token, provider);
                std::int64_t userId = 0;
                // A redeemed ticket wins over a session, so the mailbox goes to the user who asked
                // for the ticket. A ticket that no longer works falls back to the session if there
                // is one; without either, the message depends on whether a ticket was given.
                if (ticket) {
                  userId = ticket->userId;
                } else if (req.session) {
                  userId = req.session->userId;
                } else {
                  if (req.queryValue("ticket")) throw startExpired();
                  throw ApiError(401, "Je bent niet ingelogd. Start het koppelen vanuit Tarvel.",
                                 "UNAUTHORIZED");
                }
                // The account can have disappeared since the ticket or session was made.
                auto user = app.users.findById(userId);
                if (!user) throw errors::notSignedIn();

                int months = kDefaultMonths;
                // The query goes first, then the ticket, then the default: a ticket with 6 and a
                // query with 24 gives 24, the ticket alone gives 6, and neither gives 12.
                if (auto text = req.queryValue("months")) {
                  months = monthsFrom(*text);
                } else if (ticket && ticket->months) {
                  months = *ticket->months;
                }
                // impliedReturn gives an address or throws, so returnTo has a value from here on.
                if (!returnTo) returnTo = impliedReturn(req, ticket, app.allowedOrigins);

                // Issued after the steps above that can fail. The return address must be filled
                // in, because the post treats a grant without one as expired.
                std::string state = app.grants.issueState({userId, provider, months, *returnTo});
                return page(200, providerName(provider) + " koppelen",
                            startPageBody(provider, *user, months, state, *returnTo),
                            originOf(*returnTo).value_or(""));
              })});

  router.add({"POST", "/auth/:provider/start", false, pageRoute([&app](const ApiRequest& req) {
                std::string provider = providerParam(req);
                BodyReader body(req.body);
                // Checked before the state is spent, so a typo can be mended on the same page.
                auto typed = body.optionalText("email", "Het mailboxadres moet tekst zijn.");
                // Stays empty when the field is missing or blank, which later means the account's
                // own address.
                std::optional<std::string> mailbox;
                if (typed && !trim(*typed).empty()) {
                  mailbox = normalisedAddress(*typed);
                  if (!mailbox || !looksLikeEmail(*mailbox))
                    throw ApiError(400, "Vul een geldig mailboxadres in, zoals naam@voorbeeld.nl.",
                                   "INVALID_EMAIL");
                }
                auto code = body.optionalText("code", "De code moet tekst zijn.");
                auto token = body.optionalText("state", "Er ontbreekt een koppelcode.");
                // This spends the state, so each answer below that shows another form has to hand
                // out a new one; proveAddress does so.
                auto grant = token ? app.grants.redeemState(*token, provider) : std::nullopt;
                if (!grant || !grant->returnTo) throw startExpired();
                auto user = app.users.findById(grant->userId);
                if (!user) throw errors::notSignedIn();
                const std::string address = mailbox.value_or(user->email);
                // Returning here keeps an unproven address from reaching connect.
                if (auto ask = proveAddress(app, provider, *grant, *user, address, code))
                  return *ask;
                std::string id = app.connections.connect(user->id, provider, address,
                                                         user->displayName,
                                                         grant->months.value_or(kDefaultMonths),
                                                         true);
                ApiResponse out;
                // A 303 makes the browser fetch the return address with GET, so reloading that
                // page does not post the form again.
                out.status = 303;
                out.location = withConnectedParams(*grant->returnTo, provider, id);
                out.body = {{"ok", true}, {"connectionId", id}};
                return out;
              }),
              false, true});
}

}  // namespace tarvel::ls
