/*
 * Runs text through a fixed chain of rewriting steps, once with suggestions and a change count and
 * once as a plain string for dictation. Both entry points mask the text first, pass one string
 * from step to step and unmask at the end. Dictation adds conjunction commas but no end marks.
 */
#include "tarvel/assistant/polish.hpp"

#include "polish_rules.hpp"
#include "scan.hpp"

namespace tarvel::assistant {
namespace {

using namespace detail;

std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && isSpaceByte(s[i])) ++i;
    const std::size_t start = i;
    while (i < s.size() && !isSpaceByte(s[i])) ++i;
    if (i > start) out.push_back(s.substr(start, i - start));
  }
  return out;
}

// Compares words by position, without alignment: "a b c" against "b c" gives 1 for the length and
// 2 for the shifted pairs, so 3.
int countChanges(std::string_view before, std::string_view after) {
  const auto a = words(before);
  const auto b = words(after);
  int changes = static_cast<int>(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (a[i] != b[i]) ++changes;
  return changes;
}

// Leading and trailing white space: removed, or one new line when it held one.
std::string settleEdges(std::string_view s) {
  std::size_t b = 0;
  while (b < s.size() && isSpaceByte(s[b])) ++b;
  std::size_t e = s.size();
  while (e > b && isSpaceByte(s[e - 1])) --e;
  std::string out;
  if (s.substr(0, b).find('\n') != npos) out += '\n';
  out.append(s.substr(b, e - b));
  if (s.substr(e).find('\n') != npos) out += '\n';
  return out;
}

}  // namespace

PolishResult polishText(std::string_view input) {
  if (trimCopy(input).empty()) return {std::string(input), 0, {}};
  PolishResult result;
  const auto masked = mask(normalizeNewlines(input));
  std::string t = removeFillers(masked.text);
  t = applyWordRules(t, result.suggestions);
  // Must run before the next two steps: they see a sentence end only where white space follows the
  // mark, and "ja.nee" gets its space here.
  t = fixPunctuation(t);
  t = addEndMarks(t);
  t = capitalize(t);
  t = typographicQuotes(t);
  result.text = unmask(settleEdges(t), masked.spans);
  // The rules collected these from masked text, so they need the same spans put back.
  for (auto& s : result.suggestions) s.from = unmask(s.from, masked.spans);
  result.changes = countChanges(input, result.text);
  return result;
}

std::string polishDictation(std::string_view input) {
  if (trimCopy(input).empty()) return std::string(input);
  const auto masked = mask(normalizeNewlines(input));
  std::vector<Suggestion> ignored;
  std::string t = removeFillers(masked.text);
  t = applyWordRules(t, ignored);
  t = fixPunctuation(t);
  t = addConjunctionCommas(t);
  t = capitalize(t);
  t = typographicQuotes(t);
  // Read before trimCopy removes it; a final new line does not count.
  const bool trailingSpace = !t.empty() && t.back() == ' ';
  std::string out = trimCopy(t);
  if (trailingSpace && !out.empty()) out += ' ';
  return unmask(out, masked.spans);
}

}  // namespace tarvel::assistant
