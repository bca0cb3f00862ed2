/*
 * Rewrites Dutch search phrases into the key:value tokens of the search language. `translate`
 * tries the rules in table order, and a match is cut out of the text before the next rule looks at
 * it. The small scanners pass on a position or nothing, so a chain of them stops at the first step
 * that fails. What no rule took follows the tokens as ordinary words: "facturen van jan met
 * bijlage" becomes "from:jan has:attachment facturen".
 */
#include "tarvel/search/rewrite.hpp"

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "tarvel/text/utf.hpp"

namespace tarvel::search {
namespace {

bool isLetter(char c) {
  // Bytes from 0x80 up count as letters, so a UTF-8 letter such as "é" does not end a word
  // halfway.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80;
}
bool isWordChar(char c) { return isLetter(c) || (c >= '0' && c <= '9') || c == '_'; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// A scanner over the text at one position; each step answers the position after it, or nothing.
using Pos = std::optional<std::size_t>;

Pos word(std::string_view s, Pos at, std::string_view w) {
  if (!at || *at + w.size() > s.size()) return std::nullopt;
  for (std::size_t k = 0; k < w.size(); ++k) {
    // `w` must be in lower-case letters, since only the text is folded. The end of the word is not
    // checked here: `phrase` and `keyed` ask for a blank after it, and `translate` checks the end
    // of the whole match.
    if ((s[*at + k] | 0x20) != w[k]) return std::nullopt;
  }
  return *at + w.size();
}

Pos blanks(std::string_view s, Pos at) {
  if (!at || *at >= s.size() || !isBlank(s[*at])) return std::nullopt;
  std::size_t i = *at;
  while (i < s.size() && isBlank(s[i])) ++i;
  return i;
}

Pos phrase(std::string_view s, Pos at, std::string_view words) {
  std::size_t start = 0;
  while (at) {
    const auto space = words.find(' ', start);
    // For the last word `space` is npos and the length comes out far too large; `substr` cuts it
    // to what is left.
    at = word(s, at, words.substr(start, space - start));
    if (space == std::string_view::npos) break;
    at = blanks(s, at);
    start = space + 1;
  }
  return at;
}

template <class Pred>
Pos run(std::string_view s, Pos at, Pred pred) {
  if (!at) return std::nullopt;
  std::size_t i = *at;
  while (i < s.size() && pred(s[i])) ++i;
  // An empty run counts as no match, so a rule cannot succeed with an empty value.
  return i > *at ? Pos(i) : std::nullopt;
}

// An address (letters, digits, ".", "_", "-", "@", letters, digits, ".", "-") or a word of letters.
Pos addressOrWord(std::string_view s, Pos at) {
  auto local = run(s, at, [](char c) { return isLetter(c) || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-'; });
  if (local && *local < s.size() && s[*local] == '@') {
    auto domain = run(s, Pos(*local + 1), [](char c) { return isLetter(c) || (c >= '0' && c <= '9') || c == '.' || c == '-'; });
    if (domain) return domain;
  }
  // Without an "@" and a domain behind it, only the leading letters are taken. For "jan2" that
  // stops before the digit, and `translate` then rejects the match because a word character
  // follows.
  return run(s, at, isLetter);
}

Pos labelName(std::string_view s, Pos at) {
  if (!at || *at >= s.size() || !isLetter(s[*at])) return std::nullopt;
  return run(s, at, [](char c) { return isWordChar(c) || c == '/' || c == '-'; });
}

struct Rule {
  // Answers where the phrase ends and where its value (if any) starts.
  std::function<Pos(std::string_view, std::size_t, std::size_t&)> match;
  std::string_view token;  // fixed token, or the key when the rule has a value
  bool hasValue = false;
};

Rule fixed(std::string_view words, std::string_view token) {
  // The lambda keeps a view, not a copy, so `words` must outlive the rule; the string literals in
  // the table do.
  return {[words](std::string_view s, std::size_t at, std::size_t&) { return phrase(s, at, words); },
          token};
}

Rule keyed(std::string_view lead, std::string_view key, Pos (*value)(std::string_view, Pos)) {
  return {[lead, value](std::string_view s, std::size_t at, std::size_t& valueAt) -> Pos {
            auto after = blanks(s, word(s, at, lead));
            if (!after) return std::nullopt;
            valueAt = *after;
            return value(s, after);
          },
          key, true};
}

Pos inLabel(std::string_view s, Pos at) {
  // "in label werk" and "in werk" both name "werk"; "in label" alone names "label".
  if (auto named = labelName(s, blanks(s, word(s, at, "label")))) return named;
  return labelName(s, at);
}

const std::array<Rule, 11>& rules() {
  // The order matters: the fixed phrases with "van" come before the keyed "van", which would
  // otherwise turn "van vandaag" into "from:vandaag".
  static const std::array<Rule, 11> table = {
      fixed("van vandaag", "after:today"),
      fixed("van deze week", "after:7d"),
      fixed("van vorige week", "after:14d before:7d"),
      keyed("van", "from:", addressOrWord),
      keyed("aan", "to:", addressOrWord),
      fixed("met bijlage", "has:attachment"),
      fixed("zonder bijlage", "-has:attachment"),
      keyed("in", "label:", inLabel),
      keyed("gelabeld", "label:", labelName),
      fixed("ongelezen", "is:unread"),
      fixed("belangrijk", "is:important"),
  };
  return table;
}

}  // namespace

Translation translate(std::string_view input) {
  std::string s(text::trim(input));
  std::vector<std::string> tokens;
  for (const auto& rule : rules()) {
    for (std::size_t at = 0; at < s.size(); ++at) {
      // A phrase may start only at the beginning of a word, so the "aan" inside "gaan" is passed
      // over.
      if (at > 0 && isWordChar(s[at - 1])) continue;
      std::size_t valueAt = 0;
      const Pos end = rule.match(s, at, valueAt);
      if (!end || (*end < s.size() && isWordChar(s[*end]))) continue;
      if (rule.hasValue) {
        // "in label werk" gives "werk": the value is the last name the rule read.
        std::string value = s.substr(valueAt, *end - valueAt);
        // For "in label werk" `valueAt` still points at "label", so everything up to the last
        // blank is dropped. The set of blanks must stay equal to that of `isBlank`.
        const auto lastBlank = value.find_last_of(" \t\n\r\f\v");
        if (lastBlank != std::string::npos) value.erase(0, lastBlank + 1);
        tokens.push_back(std::string(rule.token) + text::toLower(value));
      } else {
        tokens.emplace_back(rule.token);
      }
      // The text has changed, so the old positions no longer hold and the scan stops here. A rule
      // thus applies once at most: "van jan van piet" gives "from:jan van piet".
      s = std::string(text::trim(s.substr(0, at) + s.substr(*end)));
      break;
    }
  }
  Translation out;
  out.found = !tokens.empty();
  const std::string rest = text::collapseWhitespace(s);
  if (!rest.empty()) tokens.push_back(rest);
  for (const auto& t : tokens) out.query += (out.query.empty() ? "" : " ") + t;
  return out;
}

}  // namespace tarvel::search
