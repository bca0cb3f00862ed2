// The usage log of the assistant's model requests: one row per request with its kind, model,
// token counts, cost and time, never its text.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "routes.hpp"

namespace tarvel::ls::admin {

// Runs one model request of the caller and logs it, whatever its outcome.
ai::Answer loggedModelCall(AppContext& app, const ApiRequest& req,
                           const std::function<ai::Answer()>& call);
// A read or write of the summary cache: logged as kind "summary-cache" without tokens or cost.
void logSummaryCacheUse(AppContext& app, const ApiRequest& req, bool hit);

// Tokens are estimated from the text's length (about four bytes a token).
std::int64_t estimatedTokens(std::string_view text);
// USD for the tokens at the model's list price; 0 for a model without one.
double modelCostUsd(std::string_view model, std::int64_t promptTokens,
                    std::int64_t completionTokens);

}  // namespace tarvel::ls::admin
