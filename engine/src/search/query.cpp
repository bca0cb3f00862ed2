/*
 * Turns a typed mail search into groups of conditions and reads words and time limits back out of
 * them. `parse` walks the text once, token by token: conditions gather in the current group, and
 * OR starts the next one. Before returning, it has `summarise` copy the positive conditions into
 * flat fields of the query. `termsOf` and `timeBound` work later on values that `parse` has
 * already lower-cased, so they compare in lower case only. Positions are byte offsets, and the
 * search for blanks moves by whole code points.
 */
#include "tarvel/search/query.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "tarvel/text/utf.hpp"
#include "tarvel/time/iso.hpp"
#include "tarvel/time/local.hpp"

namespace tarvel::search {
namespace {

constexpr std::int64_t kDayMs = 86'400'000;

struct Key {
  std::string_view name;
  Field field;
};
constexpr std::array<Key, 11> kKeys = {{{"from", Field::From},
                                        {"to", Field::To},
                                        {"label", Field::Label},
                                        {"subject", Field::Subject},
                                        {"body", Field::Body},
                                        {"has", Field::Has},
                                        {"is", Field::Is},
                                        {"before", Field::Before},
                                        {"after", Field::After},
                                        {"age", Field::Age},
                                        {"ai", Field::Ai}}};

// The caller must have checked that `i` lies inside `s`. `len` hands back the width of the code
// point, so `skipSpace` can step over a blank without decoding it twice.
bool spaceAt(std::string_view s, std::size_t i, std::size_t* len = nullptr) {
  auto cp = text::codePointAt(s, i);
  if (len != nullptr) *len = cp.len;
  return text::isSpace(cp.cp);
}

std::size_t skipSpace(std::string_view s, std::size_t i) {
  std::size_t len = 0;
  while (i < s.size() && spaceAt(s, i, &len)) i += len;
  return i;
}

std::size_t runEnd(std::string_view s, std::size_t i) {
  while (i < s.size() && !spaceAt(s, i)) i += text::codePointAt(s, i).len;
  return i;
}

std::optional<Field> keyField(std::string_view key) {
  for (const auto& k : kKeys) {
    if (key.size() != k.name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < key.size() && same; ++i) {
      // Setting bit 0x20 lower-cases an ASCII letter, so "From" equals "from". This holds only
      // while the names in `kKeys` are lower-case letters.
      same = (key[i] | 0x20) == k.name[i];
    }
    if (same) return k.field;
  }
  return std::nullopt;
}

// A value at i: a double-quoted text without quotes inside, else a run of non-blanks.
std::pair<std::string, std::size_t> valueAt(std::string_view s, std::size_t i) {
  if (i < s.size() && s[i] == '"') {
    auto close = s.find('"', i + 1);
    if (close != std::string_view::npos) return {std::string(s.substr(i + 1, close - i - 1)), close + 1};
  }
  // A quote that is not closed is an ordinary character: from:"jan de gives the value "jan with
  // its quote, and "de" becomes the next token.
  auto end = runEnd(s, i);
  return {std::string(s.substr(i, end - i)), end};
}

bool onlyDashes(std::string_view w) {
  return std::all_of(w.begin(), w.end(), [](char c) { return c == '-'; });
}

// Flattens all groups into one list per field, so the difference between AND and OR is lost here;
// code that needs it must read `groups`. Negated conditions are left out, because a flat list
// cannot say "not".
void summarise(Query& q) {
  std::vector<std::string> words;
  for (const auto& group : q.groups) {
    for (const auto& c : group) {
      if (c.negated) continue;
      switch (c.field) {
        case Field::Text: words.push_back(c.value); break;
        case Field::From: q.from.push_back(c.value); break;
        case Field::To: q.to.push_back(c.value); break;
        case Field::Label: q.label.push_back(c.value); break;
        case Field::Has: q.hasAttachment = q.hasAttachment || c.value == "attachment"; break;
        default: break;
      }
    }
  }
  for (const auto& w : words) q.text += (q.text.empty() ? "" : " ") + w;
}

// Counts back from `now` for a number with a unit: "2w" is 2 * 7 days, so 1,209,600,000 ms
// earlier. A month is taken as 30 days and a year as 365. Anything else gives nothing, which lets
// `timeBound` try a written date.
std::optional<std::int64_t> relative(std::string_view v, std::int64_t now) {
  if (v == "today") return time::localDayAt(now, 0, 0, 0);
  if (v == "yesterday") return time::localDayAt(now, -1, 0, 0);
  if (v.size() < 2) return std::nullopt;
  std::int64_t n = 0;
  for (std::size_t i = 0; i + 1 < v.size(); ++i) {
    // The limit is tested before the next digit is added, so `n` stays below 1,000,010 and even
    // that many years in milliseconds fits in 64 bits.
    if (v[i] < '0' || v[i] > '9' || n > 100'000) return std::nullopt;
    n = n * 10 + (v[i] - '0');
  }
  switch (v.back()) {
    case 'd': return now - n * kDayMs;
    case 'w': return now - n * 7 * kDayMs;
    case 'm': return now - n * 30 * kDayMs;
    case 'y': return now - n * 365 * kDayMs;
    default: return std::nullopt;
  }
}

}  // namespace

const char* fieldName(Field field) {
  if (field == Field::Text) return "text";
  for (const auto& k : kKeys) {
    // Returning the bare pointer relies on the names being string literals, which end in a null
    // character; a view into a longer text would not do.
    if (k.field == field) return k.name.data();
  }
  return "text";
}

Query parse(std::string_view s) {
  Query q;
  q.groups.emplace_back();
  bool negateNext = false;
  std::size_t i = skipSpace(s, 0);
  while (i < s.size()) {
    // A NOT reaches just the token after it: the flag is taken and cleared in one step.
    bool negated = std::exchange(negateNext, false);
    // A dash negates only when something other than a blank or another dash follows. After NOT it
    // cancels out, so "NOT -foo" is a plain "foo".
    if (s[i] == '-' && i + 1 < s.size() && !spaceAt(s, i + 1) && s[i + 1] != '-') {
      negated = !negated;
      ++i;
    }
    Condition c;
    c.negated = negated;
    const auto colon = s.find(':', i);
    const auto end = runEnd(s, i);
    std::optional<Field> key;
    // The colon must fall within this run of non-blanks and have a value right behind it. In
    // "from: jan" both parts are therefore searched as text, and so is a word with an unknown key.
    if (colon != std::string_view::npos && colon < end && colon + 1 < s.size() &&
        !spaceAt(s, colon + 1)) {
      key = keyField(s.substr(i, colon - i));
    }
    if (key) {
      auto [value, next] = valueAt(s, colon + 1);
      c.field = *key;
      c.value = text::toLower(value);
      q.isRaw = false;
      i = next;
    } else if (s[i] == '"' && s.find('"', i + 1) != std::string_view::npos) {
      auto [value, next] = valueAt(s, i);
      c.value = text::toLower(text::collapseWhitespace(value));
      i = next;
    } else {
      const std::string_view word = s.substr(i, end - i);
      i = end;
      // Connectives are written in capitals, as the filter builder and the service write them.
      if (word == "NOT") {
        // Flipping instead of setting makes a double NOT cancel out.
        negateNext = !negated;
        i = skipSpace(s, i);
        continue;
      }
      if (word == "AND" || onlyDashes(word)) {
        i = skipSpace(s, i);
        continue;
      }
      if (word == "OR") {
        // A group opens only after a filled one, so "OR a OR OR b" gives two groups and no empty
        // one between them.
        if (!q.groups.back().empty()) q.groups.emplace_back();
        i = skipSpace(s, i);
        continue;
      }
      c.value = text::toLower(word);
    }
    // An empty value, as in from:"", adds no condition, although `isRaw` has already been turned
    // off by then.
    if (!c.value.empty()) q.groups.back().push_back(std::move(c));
    i = skipSpace(s, i);
  }
  // A trailing OR leaves an empty last group behind. Without this step the result would hold a
  // group with no conditions; a search with no conditions at all ends with no groups.
  if (q.groups.back().empty() && q.groups.size() > 1) q.groups.pop_back();
  if (q.groups.size() == 1 && q.groups.front().empty()) q.groups.clear();
  summarise(q);
  return q;
}

std::vector<std::string> termsOf(const Query& q) {
  std::vector<std::string> out;
  for (const auto& group : q.groups) {
    for (const auto& c : group) {
      if (c.negated || c.field != Field::Text) continue;
      std::size_t i = 0;
      while ((i = skipSpace(c.value, i)) < c.value.size()) {
        const auto end = runEnd(c.value, i);
        std::string word(c.value.substr(i, end - i));
        i = end;
        // Words of one UTF-16 unit are skipped. Quoted phrases are split into words here as well,
        // and a repeated word keeps its first place.
        if (text::utf16Length(word) < 2) continue;
        if (std::find(out.begin(), out.end(), word) == out.end()) out.push_back(std::move(word));
      }
    }
  }
  return out;
}

std::vector<std::string> terms(std::string_view query) { return termsOf(parse(query)); }

std::optional<TimeBound> timeBound(const Condition& c, std::int64_t now) {
  std::string_view v = c.value;
  TimeBound out;
  if (c.field == Field::Age) {
    // An age needs its sign: "<7d" asks for mail newer than seven days ago, ">7d" for older mail,
    // and a bare "7d" gives no bound.
    if (v.empty() || (v.front() != '<' && v.front() != '>')) return std::nullopt;
    out.newerThan = v.front() == '<';
    v.remove_prefix(1);
  } else if (c.field == Field::After) {
    out.newerThan = true;
  } else if (c.field != Field::Before) {
    return std::nullopt;
  }
  if (auto at = relative(v, now)) {
    out.ms = *at;
    return out;
  }
  // Written dates count for before and after only. There "2024/05/01" is read as "2024-05-01".
  if (c.field == Field::Age) return std::nullopt;
  std::string iso(v);
  std::replace(iso.begin(), iso.end(), '/', '-');
  auto parsed = time::parseIso(iso);
  if (!parsed) return std::nullopt;
  out.ms = parsed.value();
  return out;
}

}  // namespace tarvel::search
