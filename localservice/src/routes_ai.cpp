// "/ai/messages" and "/ai/summary": the assistant's model requests and the summary cache.
#include "admin_ai_usage.hpp"
#include "body_reader.hpp"
#include "routes.hpp"

namespace tarvel::ls {

namespace {

// Compared with std::string::size, so this counts bytes: a letter that takes two bytes in UTF-8
// counts twice. A text of exactly 4000 bytes passes.
constexpr std::size_t kMaxSummaryLength = 4000;

// A parameter that is present but empty is refused like an absent one, so callers get a non-empty
// string.
std::string requiredQuery(const ApiRequest& req, const std::string& name) {
  auto v = req.queryValue(name);
  if (!v || v->empty()) throw errors::invalidInput("De parameter " + name + " ontbreekt.");
  return *v;
}

// The nine-digit limit is tested before std::stoll, so the conversion cannot overflow. "999999999"
// passes, "007" gives 7, and "-1", "+1" and "1 " are refused because each holds a character that
// is no digit.
std::int64_t count(const std::string& text) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
    throw errors::invalidInput("messageCount moet een geheel getal zijn.");
  return std::stoll(text);
}

}  // namespace

void addAiRoutes(Router& router, AppContext& app) {
  router.add({"POST", "/ai/messages", true, [&app](const ApiRequest& req) {
                // The lambda captures by reference, so it may run only while this handler is still
                // on the stack.
                auto answer = admin::loggedModelCall(app, req, [&] {
                  return app.ai.messages(req.session->userId, req.body);
                });
                ApiResponse out{answer.status, answer.body, {}};
                out.headers = answer.headers;
                // An ApiError is built here from status, message and code, so throwing one would
                // lose the answer's headers. A failure that carries headers therefore goes out as
                // it is.
                if (answer.status >= 400 && answer.headers.empty()) {
                  std::string code = answer.body.value("code", std::string());
                  throw ApiError(answer.status, answer.body.value("error", std::string()), code);
                }
                return out;
              }});

  router.add({"GET", "/ai/summary", true, [&app](const ApiRequest& req) {
                auto text = app.ai.cachedSummary(req.session->userId, requiredQuery(req, "threadId"),
                                                 count(requiredQuery(req, "messageCount")),
                                                 requiredQuery(req, "locale"));
                // Logged before the 404 is thrown, so a miss is recorded as well as a hit.
                admin::logSummaryCacheUse(app, req, text.has_value());
                if (!text) throw ApiError(404, "Geen samenvatting bewaard.", "NOT_FOUND");
                return ApiResponse{200, {{"text", *text}}, {}};
              }});

  router.add({"POST", "/ai/summary", true, [&app](const ApiRequest& req) {
                BodyReader body(req.body);
                std::string threadId = body.text("threadId", "threadId ontbreekt.");
                std::string locale = body.text("locale", "locale ontbreekt.");
                std::string text = body.text("text", "text ontbreekt.");
                std::int64_t messageCount = body.integer("messageCount", 0, 1000000000,
                                                         "messageCount moet een geheel getal zijn.");
                // The size has to be tested before the call below moves the text away.
                if (text.size() > kMaxSummaryLength)
                  throw errors::invalidInput("De samenvatting is te lang.");
                app.ai.storeSummary(req.session->userId, threadId, messageCount, locale,
                                    std::move(text));
                admin::logSummaryCacheUse(app, req, true);
                return ApiResponse{200, {{"ok", true}}, {}};
              }});
}

}  // namespace tarvel::ls
