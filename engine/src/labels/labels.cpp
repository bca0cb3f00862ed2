/*
 * Keeps the rules for labels, which are slash-separated paths in lower case. Paths from typed text
 * and from the service's categories go through normalize, so that both spell a label the same way,
 * and lists leave through sortedUnique when they are built or extended. Colours are looked up per
 * path, and migrate turns a stored record of unknown quality into one with the expected fields.
 * Apart from add, which edits the caller's list, the functions return new values.
 */
#include "tarvel/labels/labels.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <set>
#include <unordered_map>

#include "tarvel/mail/labels.hpp"
#include "tarvel/text/utf.hpp"

namespace tarvel::labels {
namespace {

using nlohmann::json;

struct Range {
  // Both ends are included.
  char32_t first, last;
};

// Letters, digits and combining marks of the scripts labels are written in.
constexpr std::array<Range, 18> kWordRanges = {{
    {0x00C0, 0x00D6},
    {0x00D8, 0x00F6},
    {0x00F8, 0x036F},  // Latin-1, Latin Extended, marks
    {0x0386, 0x0386},
    {0x0388, 0x03FF},  // Greek
    {0x0400, 0x0481},
    {0x048A, 0x052F},  // Cyrillic
    {0x0531, 0x0587},
    {0x05D0, 0x05EA},  // Armenian, Hebrew
    {0x0620, 0x064A},
    {0x0660, 0x0669},
    {0x0671, 0x06D3},  // Arabic
    {0x0900, 0x0DFF},
    {0x0E00, 0x0E7F},  // Indic, Thai
    {0x1E00, 0x1FFF},  // Latin and Greek extended
    {0x3040, 0x30FF},
    {0x3400, 0x9FFF},
    {0xAC00, 0xD7AF},  // Kana, CJK, Hangul
}};

bool keep(char32_t c) {
  // Capitals are not accepted here, because normalize lowers the text first; an "A" that came in
  // unlowered would be dropped. Outside ASCII a character must lie in one of the ranges, which
  // leave out signs such as U+00D7.
  if (c < 0x80) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '_' || c == '-';
  }
  return std::any_of(kWordRanges.begin(), kWordRanges.end(),
                     [&](const Range& r) { return c >= r.first && c <= r.last; });
}

std::string_view trimSlashes(std::string_view s) {
  while (!s.empty() && s.front() == '/') s.remove_prefix(1);
  while (!s.empty() && s.back() == '/') s.remove_suffix(1);
  return s;
}

// Paths that earlier versions took over from the demo mailbox into every user's list.
constexpr std::array<std::string_view, 8> kDemoPaths = {
    "klanten",   "klanten/acme",         "klanten/noordwind", "investors",
    "juridisch", "juridisch/contracten", "juridisch/notaris", "team"};

bool hexColor(const json& v) {
  if (!v.is_string()) return false;
  const auto& s = v.get_ref<const std::string&>();
  // The length is tested first, so s[0] exists. "#22d3ee" passes and the short form "#fff" does
  // not. The cast matters because isxdigit is undefined for negative char values.
  return s.size() == 7 && s[0] == '#' && std::all_of(s.begin() + 1, s.end(), [](char c) {
           return std::isxdigit(static_cast<unsigned char>(c)) != 0;
         });
}

}  // namespace

// Trims and lowers the text, then walks it by code point, writing one "-" per run of blanks and
// dropping what keep() refuses. " Mijn Klant/ACME! " becomes "mijn-klant/acme". Slashes inside the
// path stay as they are, and a text of which nothing remains gives an empty optional.
std::optional<std::string> normalize(std::string_view text) {
  const std::string lower = text::toLower(text::trim(text));
  const std::string_view s = trimSlashes(lower);
  std::string out;
  bool inBlank = false;
  for (std::size_t i = 0; i < s.size();) {
    const auto [cp, len] = text::codePointAt(s, i);
    i += len;
    if (text::isSpace(cp)) {
      if (!inBlank) out += '-';
      inBlank = true;
      continue;
    }
    // A dropped character also ends a run of blanks, so "a ! b" becomes "a--b" with two dashes.
    inBlank = false;
    if (keep(cp)) text::appendUtf8(cp, out);
  }
  // A character dropped at either end may leave a "/" there ("!/a").
  std::string result(trimSlashes(out));
  if (result.empty()) return std::nullopt;
  return result;
}

std::vector<std::string> sortedUnique(std::vector<std::string> labels) {
  // UTF-8 byte order is code-point order.
  std::sort(labels.begin(), labels.end());
  // std::unique removes only neighbours that are equal, so the sort has to come first.
  labels.erase(std::unique(labels.begin(), labels.end()), labels.end());
  return labels;
}

bool add(std::vector<std::string>& labels, std::string_view text) {
  auto path = normalize(text);
  // Returns before touching the list, so false means it is unchanged. The comparison uses the
  // normalised path: "VIP " counts as known when "vip" is there.
  if (!path || std::find(labels.begin(), labels.end(), *path) != labels.end()) return false;
  labels.push_back(std::move(*path));
  labels = sortedUnique(std::move(labels));
  return true;
}

std::vector<std::string> removeSubtree(const std::vector<std::string>& labels,
                                       std::string_view path) {
  std::vector<std::string> out;
  for (const auto& l : labels) {
    // labelUnder covers the path itself as well as everything below it, so removing "klanten" also
    // takes "klanten/acme".
    if (!mail::labelUnder(l, path)) out.push_back(l);
  }
  return out;
}

std::string color(std::string_view path, const json& customColors) {
  if (customColors.is_object()) {
    // Looks for this exact path; a custom colour set on a parent is not passed down. A value that
    // is not a string is ignored and the root decides.
    auto it = customColors.find(path);
    if (it != customColors.end() && it->is_string()) return it->get<std::string>();
  }
  static const std::unordered_map<std::string_view, std::string_view> kByRoot = {
      {"bank", "#facc15"},  {"vip", "#ffb454"},  {"newsletter", "#9aa0ad"},
      {"privé", "#ec4899"}, {"zorg", "#22d3ee"}, {"overheid", "#94a3b8"}};
  // Without a slash find() gives npos and substr takes the whole path, so "bank" and "bank/sparen"
  // both get #facc15.
  auto root = kByRoot.find(path.substr(0, path.find('/')));
  return std::string(root == kByRoot.end() ? kOtherColor : root->second);
}

std::vector<std::string> fromCategories(const json& categories,
                                        const std::optional<std::string>& connectionId,
                                        const std::vector<std::string>& removed) {
  std::vector<std::string> paths;
  if (!categories.is_array()) return paths;
  // Holds pointers into `categories`, which must stay unchanged during the call. When two
  // categories share an id, the later one wins.
  std::unordered_map<std::string, const json*> byId;
  for (const auto& c : categories) {
    if (c.is_object() && c.contains("id") && c["id"].is_string()) byId[c["id"]] = &c;
  }
  auto addPath = [&](const std::string& raw) {
    auto path = normalize(raw);
    if (!path) return;
    // `removed` is tested after normalising, so a label the user deleted does not return through a
    // different spelling of the category's name.
    const bool gone = std::any_of(removed.begin(), removed.end(),
                                  [&](const std::string& r) { return mail::labelUnder(*path, r); });
    if (!gone) paths.push_back(std::move(*path));
  };
  for (const auto& c : categories) {
    if (!c.is_object()) continue;
    const json bindings = c.value("bindings", json::array());
    // Absent, null or empty bindings mean an unbound category, which is named through its parents
    // further down.
    if (bindings.is_array() && !bindings.empty()) {
      if (!connectionId) continue;
      for (const auto& b : bindings) {
        if (b.is_object() && b.value("accountId", json()) == *connectionId &&
            b.contains("providerPath") && b["providerPath"].is_string()) {
          addPath(b["providerPath"]);
        }
      }
      // A bound category never falls back to its name, even when no binding fits the active
      // connection.
      continue;
    }
    if (!c.contains("name") || !c["name"].is_string() || c["name"] == "") continue;
    // Names from the root down, following parentId upwards; a category met twice ends the walk.
    std::vector<std::string> names;
    // Remembers visited categories by address. Without it, two categories that name each other as
    // parent would keep the walk going forever.
    std::set<const json*> seen;
    for (const json* at = &c; at != nullptr && seen.insert(at).second;) {
      names.push_back(at->value("name", ""));
      const json parent = at->value("parentId", json());
      // A parentId that is not a string or is not among the categories ends the walk, and the
      // names gathered so far form the path.
      auto next = parent.is_string() ? byId.find(parent.get<std::string>()) : byId.end();
      at = next == byId.end() ? nullptr : next->second;
    }
    std::string joined;
    // The names were gathered from leaf to root, so they are joined in reverse: B with parent A
    // gives "A/B", which normalize turns into "a/b".
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
      if (!joined.empty()) joined += '/';
      joined += *it;
    }
    addPath(joined);
  }
  return sortedUnique(std::move(paths));
}

// Accepts anything as state: a field of the wrong type becomes empty and unusable entries are left
// out one by one, so a damaged record still yields all three fields.
json migrate(const json& state, int version) {
  const json s = state.is_object() ? state : json::object();
  auto objectAt = [&](const char* field) {
    const json v = s.value(field, json::object());
    return v.is_object() ? v : json::object();
  };
  const json stored = s.value("labels", json::array());
  std::vector<std::string> labels;
  for (const auto& l : stored.is_array() ? stored : json::array()) {
    if (!l.is_string()) continue;
    // Matches whole paths only, so a user's own "klanten/jansen" survives. From version 2 on such
    // paths are kept, since the user may have made them.
    if (version < 2 &&
        std::find(kDemoPaths.begin(), kDemoPaths.end(), l.get<std::string>()) != kDemoPaths.end()) {
      continue;
    }
    labels.push_back(l);
  }
  json collapsed = json::object();
  // Kept in named variables because items() refers to its object; called on the temporary from
  // objectAt, it could leave the loops reading a destroyed value.
  const json storedCollapsed = objectAt("collapsedNodes");
  const json storedColors = objectAt("customColors");
  for (const auto& [path, flag] : storedCollapsed.items()) {
    // Only true is stored, so an absent path and a false flag both mean not collapsed.
    if (flag == true) collapsed[path] = true;
  }
  json colors = json::object();
  for (const auto& [path, c] : storedColors.items()) {
    // Checked here because color() hands out any custom string as it is.
    if (hexColor(c)) colors[path] = c;
  }
  return {{"labels", sortedUnique(std::move(labels))},
          {"collapsedNodes", std::move(collapsed)},
          {"customColors", std::move(colors)}};
}

}  // namespace tarvel::labels
