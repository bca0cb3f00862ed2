// Recording a binding from a key press, showing bindings, and the stored overrides' migration.

#include <algorithm>
#include <map>

#include "tarvel/shortcuts/shortcuts.hpp"
#include "tarvel/text/utf.hpp"

namespace tarvel::shortcuts {
namespace {

// Holds the same names as modifierOnly in dispatch.cpp. Keep the two in step, or a key could be
// recorded that match ignores.
bool isModifierKey(std::string_view key) {
  static constexpr std::string_view kModifiers[] = {"Shift",    "Control", "Alt",   "Meta", "OS",
                                                    "AltGraph", "Hyper",   "Super", "Fn"};
  return std::find(std::begin(kModifiers), std::end(kModifiers), key) != std::end(kModifiers);
}

std::string capitalised(std::string_view s) {
  std::string out(s);
  if (!out.empty()) out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
  return out;
}

std::string modifierSymbol(std::string_view name) {
  const std::string lower = text::toLower(name);
  if (lower == "meta" || lower == "cmd") return "⌘";
  if (lower == "shift") return "⇧";
  if (lower == "alt") return "⌥";
  return capitalised(lower);
}

std::string keySymbol(std::string_view key) {
  static const std::map<std::string, std::string, std::less<>> kNames = {
      {"enter", "↩"},    {"escape", "Esc"},  {"arrowleft", "←"}, {"arrowright", "→"},
      {"arrowup", "↑"},  {"arrowdown", "↓"}, {"space", "Space"}, {"backspace", "⌫"},
      {"delete", "Del"}, {"tab", "⇥"}};
  auto it = kNames.find(text::toLower(key));
  if (it != kNames.end()) return it->second;
  // Counting UTF-16 units makes é one character although it takes two bytes in UTF-8. A longer
  // name such as f5 falls through and becomes F5.
  if (text::utf16Length(key) == 1) {
    // Upper case for ASCII letters; other single characters stay as written.
    std::string out(key);
    if (out.size() == 1)
      out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
    return out;
  }
  return capitalised(key);
}

// Gives one part more than there are separators, empty parts included, which display needs to spot
// + as a key. The parts are views into s, so s must outlive them.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (std::size_t at = s.find(sep); at != std::string_view::npos; at = s.find(sep, start)) {
    out.push_back(s.substr(start, at - start));
    start = at + 1;
  }
  out.push_back(s.substr(start));
  return out;
}

}  // namespace

std::optional<std::string> record(std::string_view key, bool ctrl, bool alt, bool shift,
                                  bool meta) {
  if (key.empty() || isModifierKey(key)) return std::nullopt;
  // A space separates the steps of a binding, so the space bar needs a name: with Ctrl held it is
  // recorded as Ctrl+Space.
  std::string name = key == " " ? "Space" : std::string(key);
  // Caps Lock gives a capital without Shift; the binding is the plain letter.
  if (!shift && name.size() == 1 && std::isupper(static_cast<unsigned char>(name[0])) != 0) {
    name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
  }
  std::string out;
  if (meta) out += "Meta+";
  if (ctrl) out += "Ctrl+";
  if (alt) out += "Alt+";
  // Kept for every key: without it a recorded Shift+A would fire on a plain A.
  if (shift) out += "Shift+";
  return out + name;
}

// Returns one list of symbols per step: "g Meta+k" gives G, then ⌘ and K. Extra spaces add no
// empty steps.
std::vector<std::vector<std::string>> display(std::string_view binding) {
  std::vector<std::vector<std::string>> steps;
  std::size_t i = 0;
  while (i < binding.size()) {
    while (i < binding.size() && binding[i] == ' ') ++i;
    std::size_t j = i;
    while (j < binding.size() && binding[j] != ' ') ++j;
    if (j == i) break;
    const std::string_view step = binding.substr(i, j - i);
    std::vector<std::string> keys;
    auto parts = split(step, '+');
    // "+" as the key leaves two empty parts at the end.
    if (parts.size() >= 2 && parts.back().empty() && parts[parts.size() - 2].empty()) {
      // "Meta++" splits into Meta and two empty parts; dropping one and filling the other leaves
      // Meta and +.
      parts.pop_back();
      parts.back() = "+";
    }
    for (std::size_t p = 0; p < parts.size(); ++p) {
      if (parts[p].empty()) continue;
      // The last part is the key and those before it are modifiers, so position decides which
      // symbols apply.
      keys.push_back(p + 1 < parts.size() ? modifierSymbol(parts[p]) : keySymbol(parts[p]));
    }
    steps.push_back(std::move(keys));
    i = j;
  }
  return steps;
}

std::string displayText(const std::vector<std::string>& bindings) {
  std::string out;
  for (std::size_t b = 0; b < bindings.size(); ++b) {
    if (b > 0) out += " of ";
    const auto steps = display(bindings[b]);
    for (std::size_t s = 0; s < steps.size(); ++s) {
      if (s > 0) out += " dan ";
      for (std::size_t k = 0; k < steps[s].size(); ++k) {
        if (k > 0) out += "+";
        out += steps[s][k];
      }
    }
  }
  return out;
}

// Builds a new record instead of editing state, so a malformed state yields empty overrides rather
// than an error.
nlohmann::json migrate(const nlohmann::json& state, int version) {
  using nlohmann::json;
  json overrides = json::object();
  // The contains test has to come first, because operator[] on a const object requires the key to
  // exist. The pointer refers into state, so nothing is copied before the checks.
  const json* stored =
      state.is_object() && state.contains("overrides") ? &state["overrides"] : nullptr;
  if (stored == nullptr || !stored->is_object()) return json{{"overrides", overrides}};
  for (const auto& [id, keys] : stored->items()) {
    if (!keys.is_array() ||
        !std::all_of(keys.begin(), keys.end(), [](const json& k) { return k.is_string(); })) {
      continue;
    }
    // An empty list passes the test above and is kept, while a list with a single non-string in it
    // is dropped whole.
    overrides[id] = keys;
  }
  // From version 2 on the ids are left as they are, so a binding stored under one of the old ids
  // is not renamed.
  if (version < 2) {
    static constexpr std::pair<const char*, const char*> kRenamed[] = {
        {"global.palette", "palette.open"},
        {"global.compose", "mail.compose"},
        {"goto.inbox", "nav.inbox"},
        {"goto.reminders", "nav.reminders"},
        {"goto.archive", "nav.done"}};
    for (const auto& [from, to] : kRenamed) {
      if (!overrides.contains(from)) continue;
      // When both ids are stored, the keys under the new id stay and the old ones are lost with
      // the erase below.
      if (!overrides.contains(to)) overrides[to] = overrides[from];
      overrides.erase(from);
    }
    overrides.erase("global.escape");
  }
  return json{{"overrides", overrides}};
}

}  // namespace tarvel::shortcuts
