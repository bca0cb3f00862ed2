#pragma once
// The search query language: key:value tokens (from, to, label, has, is, subject, body, before,
// after, age, ai), quoted phrases, free words, "-" or "NOT " in front of anything to leave it out,
// and " OR " between alternatives (" AND " is what a blank means already). An unknown key stays a
// word. The local matcher, the index and the local service all read queries through parse().

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvel::search {

enum class Field { Text, From, To, Label, Subject, Body, Has, Is, Before, After, Age, Ai };

struct Condition {
  Field field = Field::Text;
  std::string value;  // lower case, quotes removed
  bool negated = false;

  friend bool operator==(const Condition&, const Condition&) = default;
};

// One alternative: every condition must hold.
using Group = std::vector<Condition>;

struct Query {
  std::vector<Group> groups;  // any one group must hold; none means everything matches
  // The summary the screens read: free text of the kept words, the positive from/to/label
  // values, a positive has:attachment; isRaw when no key:value token was found.
  std::string text;
  std::vector<std::string> from, to, label;
  bool hasAttachment = false;
  bool isRaw = true;
};

Query parse(std::string_view query);

// The distinct free words (2 or more characters, lower case) of the kept free text, in order:
// what snippets look for and what is highlighted. Left-out words are no terms.
std::vector<std::string> terms(std::string_view query);
std::vector<std::string> termsOf(const Query& query);

const char* fieldName(Field field);

// A time bound of before:/after:/age: against `now`: "today", "yesterday", "7d", "2w", "3m"
// (30-day months), "1y", an ISO date or date-time; age takes "<7d" (newer than) or ">30d"
// (older than). Nothing for a value it cannot read, so that the condition holds for every thread.
struct TimeBound {
  std::int64_t ms = 0;
  bool newerThan = false;  // the thread must be at or after `ms`; else strictly before it
};
std::optional<TimeBound> timeBound(const Condition& condition, std::int64_t now);

}  // namespace tarvel::search
