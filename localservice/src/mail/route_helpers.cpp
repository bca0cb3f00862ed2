/*
 * Works out which provider and which of the session user's mailboxes a request concerns, and wraps
 * mail handlers in a check that runs before them. scopeOf() filters the user's own connections, so
 * a foreign connection id looks the same as an unknown one. An empty query value counts as absent.
 */
#include "mail/route_helpers.hpp"

#include "connections.hpp"

namespace tarvel::ls::mail {

std::string providerOf(const ApiRequest& req, const std::string& id) {
  for (const char* p : {"gmail", "outlook"})
    if (id.rfind(std::string(p) + ":", 0) == 0) return p;
  auto provider = req.queryValue("provider");
  return provider && isMailProvider(*provider) ? *provider : "";
}

std::vector<OwnedConnection> scopeOf(AppContext& app, const ApiRequest& req) {
  auto provider = req.queryValue("provider");
  // Own mail servers ("imap") are read through the same routes as the sample mailboxes.
  if (provider && !provider->empty() && !isMailProvider(*provider) && *provider != "imap")
    throw errors::invalidInput("Onbekende provider: kies gmail of outlook.");
  bool anyProvider = !provider || provider->empty();
  auto wanted = req.queryValue("connectionId");
  std::vector<OwnedConnection> out;
  for (auto& c : app.mail.connections(req.session->userId)) {
    if (wanted && !wanted->empty()) {
      if (c.id == *wanted && (anyProvider || c.provider == *provider)) out.push_back(c);
    } else if (anyProvider || c.provider == *provider) {
      out.push_back(c);
    }
  }
  // Only a named connection that matches nothing is an error; a user without mailboxes gets an
  // empty list.
  if (wanted && !wanted->empty() && out.empty()) throw errors::notFound();
  return out;
}

std::vector<std::string> idsOf(const std::vector<OwnedConnection>& connections) {
  std::vector<std::string> out;
  for (const auto& c : connections) out.push_back(c.id);
  return out;
}

int limitQuery(const ApiRequest& req, int fallback, int max) {
  auto text = req.queryValue("limit");
  if (!text || text->empty()) return fallback;
  // The length and digit tests come first so that std::stoi sees at most six digits and can
  // neither throw nor overflow. "0", "-5" and "1e3" are all refused.
  if (text->size() > 6 || text->find_first_not_of("0123456789") != std::string::npos ||
      std::stoi(*text) < 1 || std::stoi(*text) > max)
    throw errors::invalidInput("De parameter limit moet een getal van 1 tot " + std::to_string(max) + " zijn.");
  return std::stoi(*text);
}

void addMailRoute(Router& router, AppContext& app, const std::string& method,
                  const std::string& pattern, ApiHandler handler, std::string idParam) {
  // The route keeps a reference to app, so app must outlive the router. If before() throws, the
  // handler does not run.
  router.add({method, pattern, true,
              [&app, handler = std::move(handler), idParam = std::move(idParam)](const ApiRequest& req) {
                app.mailSwitches.before(
                    providerOf(req, idParam.empty() ? std::string() : req.param(idParam)));
                return handler(req);
              }});
}

}  // namespace tarvel::ls::mail
