/*
 * Writes filter conditions as a search query, keeps the list of recent searches and decides what
 * the search panel shows. The functions take values and return new ones, so storing the recent
 * list is up to the caller.
 */
#include "tarvel/search/builder.hpp"

#include <algorithm>

#include "tarvel/text/utf.hpp"

namespace tarvel::search {
namespace {

bool hasBlank(std::string_view s) {
  // Steps by whole code points, so that blanks of several bytes are recognised.
  for (std::size_t i = 0; i < s.size(); i += text::codePointAt(s, i).len) {
    if (text::isSpace(text::codePointAt(s, i).cp)) return true;
  }
  return false;
}

}  // namespace

// Conditions with a blank value are skipped and leave no stray operator. from "jan" and a negated
// subject "new plan" give: from:jan AND NOT subject:"new plan".
std::string filterQuery(const std::vector<FilterCondition>& conditions, bool anyOf) {
  std::string out;
  for (const auto& c : conditions) {
    const std::string value(text::trim(c.value));
    if (value.empty()) continue;
    std::string term = (c.negated ? "NOT " : "") + c.field + ":" +
                       (hasBlank(value) ? "\"" + value + "\"" : value);
    out += (out.empty() ? "" : (anyOf ? " OR " : " AND ")) + term;
  }
  return out;
}

std::vector<std::string> recentLoad(const nlohmann::json& stored) {
  std::vector<std::string> out;
  if (!stored.is_array()) return out;
  for (const auto& item : stored) {
    // Counts accepted entries, so blank or non-text items do not use up room.
    if (out.size() == kRecentMax) break;
    if (item.is_string() && !text::trim(item.get_ref<const std::string&>()).empty()) {
      out.push_back(item.get<std::string>());
    }
  }
  return out;
}

std::vector<std::string> recentAdd(std::vector<std::string> recent, std::string_view text) {
  const std::string q(text::trim(text));
  if (text::utf16Length(q) < 2) return recent;
  // Removing the same text first moves a repeated search to the front instead of listing it twice.
  // The comparison is exact, so case matters.
  recent.erase(std::remove(recent.begin(), recent.end(), q), recent.end());
  recent.insert(recent.begin(), q);
  if (recent.size() > kRecentMax) recent.resize(kRecentMax);
  return recent;
}

nlohmann::json panel(const PanelInput& in) {
  const std::string text(text::trim(in.text));
  const bool mailbox = (in.provider == "gmail" || in.provider == "outlook") && !in.connectionId.empty();
  const bool searchable = text::utf16Length(text) >= 2;
  // Shows six at most; min keeps the end iterator inside a shorter list.
  std::vector<std::string> chips(in.recent.begin(),
                                 in.recent.begin() + std::min<std::size_t>(6, in.recent.size()));
  return {
      {"refineBar", !text.empty()},
      {"refineReset", in.refine.any()},
      {"providerName", in.provider == "gmail" ? "Gmail" : "Outlook"},
      {"deepSearch", mailbox && searchable},
      {"backfill", mailbox},
      {"emptyHint", in.refine.strict() ? "refine" : "cache"},
      {"emptyResetRefine", in.refine.strict()},
      {"recentChips", chips},
  };
}

}  // namespace tarvel::search
