/*
 * Works out new values for single preferences: paired hours and day counts, rounded durations,
 * workdays, the category list, section resets, the theme and the accent colour tokens. The
 * functions take the present value and return a changed one without touching the caller's copy, so
 * the caller has to store the result. In a pair, the field just edited wins and its partner moves
 * to fit. Input that allows no result, such as an unknown section, a malformed colour or a failed
 * id, comes back as an error.
 */
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <set>

#include "tarvel/ids/client_id.hpp"
#include "tarvel/settings/settings.hpp"

namespace tarvel::settings {
namespace {

// JavaScript's Math.round: halves go up.
double jsRound(double d) { return std::floor(d + 0.5); }

// Gives a view into the caller's text, so that text must outlive the result.
std::string_view trimAscii(std::string_view s) {
  const char* ws = " \t\r\n\f\v";
  auto b = s.find_first_not_of(ws);
  // Empty or blank text has no first character to find, and substr would throw on npos.
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// JavaScript's Number() of a text: blank is 0, anything not wholly a number is NaN.
double numberOfText(std::string_view text) {
  std::string t(trimAscii(text));
  if (t.empty()) return 0;
  if (t == "Infinity" || t == "+Infinity") return std::numeric_limits<double>::infinity();
  if (t == "-Infinity") return -std::numeric_limits<double>::infinity();
  // Taken before the letter check below, which would reject the x. 0x1F reads as 1, then 1 * 16 +
  // 15 = 31.
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    double d = 0;
    for (std::size_t i = 2; i < t.size(); ++i) {
      if (!std::isxdigit(static_cast<unsigned char>(t[i])))
        return std::numeric_limits<double>::quiet_NaN();
      d = d * 16 + std::stoi(t.substr(i, 1), nullptr, 16);
    }
    return d;
  }
  // strtod also reads "inf", "nan" and hexadecimal floats, which Number() does not.
  for (char c : t) {
    if (std::isalpha(static_cast<unsigned char>(c)) && c != 'e' && c != 'E')
      return std::numeric_limits<double>::quiet_NaN();
  }
  char* end = nullptr;
  double d = std::strtod(t.c_str(), &end);
  // strtod stops at the first character it cannot use, so 1.5.2 ends early and gives NaN, while
  // 1e3 is read to its end as 1000.
  return end == t.c_str() + t.size() ? d : NAN;
}

const char* const kSwatches[][2] = {
    {"#ef4444", "Rood"},    {"#f97316", "Oranje"},    {"#f59e0b", "Amber"},
    {"#eab308", "Geel"},    {"#84cc16", "Lime"},      {"#22c55e", "Groen"},
    {"#10b981", "Emerald"}, {"#14b8a6", "Mint teal"}, {"#06b6d4", "Cyaan"},
    {"#0ea5e9", "Sky"},     {"#3b82f6", "Blauw"},     {"#6366f1", "Indigo"},
    {"#8b5cf6", "Violet"},  {"#a855f7", "Paars"},     {"#ec4899", "Roze"},
    {"#f43f5e", "Rose"},    {"#475569", "Slate"},     {"#1f2937", "Antraciet"}};

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Channels must lie in 0 to 255: the buffer has room for #, six digits and the closing zero, and
// %02x pads short values but does not cut long ones.
std::string hexColor(const int rgb[3]) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
  return buf;
}

}  // namespace

// The new start wins and pushes the end ahead of it: 8 to 18 with start 20 becomes 20 to 21.
HourRange setStartHour(HourRange r, std::int64_t start) {
  r.start = std::clamp<std::int64_t>(start, 0, 23);
  if (r.start >= r.end) {
    r.end = std::min<std::int64_t>(r.start + 1, 24);
    r.start = r.end - 1;
  }
  return r;
}

// The new end wins and pulls the start back: 8 to 18 with end 5 becomes 4 to 5. The lower limit of
// 1 leaves room for a start at 0.
HourRange setEndHour(HourRange r, std::int64_t end) {
  r.end = std::clamp<std::int64_t>(end, 1, 24);
  if (r.end <= r.start) {
    r.start = std::max<std::int64_t>(r.end - 1, 0);
    r.end = r.start + 1;
  }
  return r;
}

// Trusts the start and moves the end, so 18 to 9 becomes 18 to 19.
HourRange repairHourRange(HourRange r) {
  if (r.end <= r.start) r.end = std::min<std::int64_t>(r.start + 1, 24);
  return r;
}

WaitingDays setWarnDays(WaitingDays d, std::int64_t warn) {
  d.warn = warn;
  if (d.urgent < warn) d.urgent = warn;
  return d;
}

// Lowers warn where setWarnDays raises urgent: 5 and 7 with urgent set to 3 gives 3 and 3. Equal
// values are allowed.
WaitingDays setUrgentDays(WaitingDays d, std::int64_t urgent) {
  d.urgent = urgent;
  if (d.warn > urgent) d.warn = urgent;
  return d;
}

// Stricter than the setters: urgent is at least 2 even when warn is lower, so 1 and 1 become 1 and
// 2.
WaitingDays repairWaitingDays(WaitingDays d) {
  const std::int64_t least = std::max<std::int64_t>(2, d.warn);
  if (d.urgent < least) d.urgent = least;
  return d;
}

std::int64_t roundUndoSendMs(double ms) {
  // clamp lets NaN through and casting it to an integer is undefined, hence this exit. For
  // numbers, 4500 is 4.5 seconds, rounds up to 5 and returns 5000.
  if (std::isnan(ms)) return 0;
  return static_cast<std::int64_t>(std::clamp(jsRound(ms / 1000) * 1000, 0.0, 30000.0));
}

std::int64_t clampCacheDays(const Json& value) {
  // Null, arrays and objects match no branch below and keep this 0.
  double d = 0;
  if (value.is_number()) {
    d = value.get<double>();
  } else if (value.is_string()) {
    d = numberOfText(value.get<std::string>());
  } else if (value.is_boolean()) {
    d = value.get<bool>() ? 1 : 0;
  }
  if (std::isnan(d)) return 0;
  return static_cast<std::int64_t>(std::clamp(jsRound(d), 0.0, 365.0));
}

Json toggleWorkday(const Json& workdays, int day) {
  // The set sorts the days and merges duplicates: 5, 1, 1 with day 3 toggled gives 1, 3, 5, and
  // with day 1 toggled gives 5.
  std::set<int> days;
  bool had = false;
  for (const Json& d : workdays) {
    if (!d.is_number_integer()) continue;
    if (d.get<int>() == day) {
      had = true;
    } else {
      days.insert(d.get<int>());
    }
  }
  if (!had) days.insert(day);
  return std::vector<int>(days.begin(), days.end());
}

Result<Json> addCategory(const Json& categories, std::string_view name, std::string_view color,
                         std::int64_t nowMs, std::string_view random) {
  std::string trimmed(trimAscii(name));
  if (trimmed.empty()) trimmed = "Nieuwe categorie";
  auto id = ids::newClientId("cat", nowMs, random);
  if (!id) return id.error();
  Json category = {{"id", std::move(id).value()}, {"name", trimmed}, {"color", color}};
  Json list = categories.is_array() ? categories : Json::array();
  list.push_back(category);
  return Json{{"categories", list}, {"category", category}};
}

Json updateCategory(const Json& categories, std::string_view id, const Json& patch) {
  Json list = categories;
  for (Json& c : list) {
    if (c.is_object() && c.value("id", "") == id && patch.is_object()) {
      // A shallow merge: fields absent from the patch stay, nested values are replaced whole, and
      // a null is stored rather than removing the field.
      for (const auto& [field, value] : patch.items()) c[field] = value;
    }
  }
  return list;
}

Json removeCategory(const Json& categories, std::string_view id) {
  Json list = Json::array();
  for (const Json& c : categories) {
    if (!(c.is_object() && c.value("id", "") == id)) list.push_back(c);
  }
  return list;
}

// The result holds just the categories named in ids, so the caller must pass every id it wants to
// keep. Categories a, b, c with ids c, a, c, x give c, a.
Json reorderCategories(const Json& categories, const Json& ids) {
  Json list = Json::array();
  std::set<std::string> taken;
  for (const Json& id : ids) {
    if (!id.is_string() || !taken.insert(id.get<std::string>()).second) continue;
    for (const Json& c : categories) {
      if (c.is_object() && c.value("id", "") == id.get<std::string>()) {
        list.push_back(c);
        break;
      }
    }
  }
  return list;
}

Result<Json> resetSection(const Json& settings, std::string_view section) {
  auto def = sectionDefault(section);
  if (!def) return Error{kUnknownSection, "no settings section is named " + std::string(section)};
  Json out = settings.is_object() ? settings : defaults();
  out[std::string(section)] = *def;
  return out;
}

std::string resolveTheme(std::string_view theme, std::optional<bool> systemPrefersLight) {
  if (theme == "light" || theme == "dark") return std::string(theme);
  return systemPrefersLight.value_or(false) ? "light" : "dark";
}

Result<Json> accentTokens(std::string_view color) {
  const std::string hex = lower(trimAscii(color));
  // The length test comes first so that hex[0] exists, and the digit test keeps stoi below from
  // throwing.
  bool valid = hex.size() == 7 && hex[0] == '#' &&
               std::all_of(hex.begin() + 1, hex.end(),
                           [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
  if (!valid) return Error{kInvalidColor, "the accent colour must be # and six hex digits"};
  int rgb[3];
  for (int i = 0; i < 3; ++i) rgb[i] = std::stoi(hex.substr(1 + 2 * i, 2), nullptr, 16);
  // keep is the share of each channel that remains: 0.88 turns #ef4444 (239, 68, 68) into 210, 60,
  // 60, which is #d23c3c.
  auto darker = [&](double keep) {
    int out[3];
    for (int i = 0; i < 3; ++i) out[i] = static_cast<int>(jsRound(rgb[i] * keep));
    return hexColor(out);
  };
  auto alpha = [&](const char* a) {
    return "rgba(" + std::to_string(rgb[0]) + ", " + std::to_string(rgb[1]) + ", " +
           std::to_string(rgb[2]) + ", " + a + ")";
  };
  return Json{{"accent", std::string(trimAscii(color))},
              {"accent-hover", darker(0.88)},
              {"accent-deep", darker(0.65)},
              {"accent-soft", alpha("0.18")},
              {"accent-faint", alpha("0.06")},
              {"accent-glow", alpha("0.3")}};
}

Json accentSwatches() {
  Json out = Json::array();
  for (const auto& s : kSwatches) out.push_back({{"color", s[0]}, {"name", s[1]}});
  return out;
}

}  // namespace tarvel::settings
