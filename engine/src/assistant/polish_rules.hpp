#pragma once
// The steps of polishing, each one linear pass over masked text (see scan.hpp).

#include <string>
#include <string_view>
#include <vector>

#include "tarvel/assistant/polish.hpp"

namespace tarvel::assistant::detail {

std::string removeFillers(std::string_view s);
// The word rules in their order; held-back rewrites are added to `suggestions`.
std::string applyWordRules(std::string_view s, std::vector<Suggestion>& suggestions);
std::string fixPunctuation(std::string_view s);
std::string addConjunctionCommas(std::string_view s);
std::string addEndMarks(std::string_view s);
std::string capitalize(std::string_view s);
std::string typographicQuotes(std::string_view s);

}  // namespace tarvel::assistant::detail
