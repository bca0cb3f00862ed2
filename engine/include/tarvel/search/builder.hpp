#pragma once
// The search screen's small rules: the filter builder's query, the recent-searches list, and what
// the refine bar and the empty state offer.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace tarvel::search {

struct FilterCondition {
  std::string field;
  std::string value;
  bool negated = false;
};

// Blank values skipped; a value with a blank in double quotes; "NOT " in front of a negated one;
// joined by " AND " or " OR " (`anyOf`).
std::string filterQuery(const std::vector<FilterCondition>& conditions, bool anyOf);

inline constexpr std::size_t kRecentMax = 10;

// A stored list of any shape: the non-blank strings of an array, at most 10; else none.
std::vector<std::string> recentLoad(const nlohmann::json& stored);
// The trimmed text in front (moved there when known); texts under 2 characters change nothing.
std::vector<std::string> recentAdd(std::vector<std::string> recent, std::string_view text);

struct Refine {
  bool unread = false, attachment = false, recent = false, personal = false;
  [[nodiscard]] bool any() const { return unread || attachment || recent || personal; }
  // The three that can hide a thread the user is looking for.
  [[nodiscard]] bool strict() const { return unread || attachment || recent; }
};

struct PanelInput {
  std::string text;
  Refine refine;
  std::vector<std::string> recent;
  std::string provider;  // the active account's mailbox kind: "gmail", "outlook" or other
  std::string connectionId;
};

// What the refine bar and the empty state show; see functions.cpp for the fields.
nlohmann::json panel(const PanelInput& in);

}  // namespace tarvel::search
