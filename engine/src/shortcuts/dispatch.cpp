// Matching key presses against actions, and the conflicts between actions.

#include <algorithm>

#include "tarvel/shortcuts/shortcuts.hpp"

namespace tarvel::shortcuts {
namespace {

// A modifier pressed by itself is no step of a binding. match ignores it, so reaching for Shift
// between two steps does not break a sequence.
bool modifierOnly(std::string_view key) {
  static constexpr std::string_view kModifiers[] = {"Shift",    "Control", "Alt",   "Meta", "OS",
                                                    "AltGraph", "Hyper",   "Super", "Fn"};
  return std::find(std::begin(kModifiers), std::end(kModifiers), key) != std::end(kModifiers);
}

// The parsed bindings of an action; one that cannot be read never matches.
std::vector<Binding> bindingsOf(const Action& a) {
  std::vector<Binding> out;
  for (const auto& text : a.keys) {
    auto parsed = parse(text);
    if (parsed) out.push_back(std::move(parsed).value());
  }
  return out;
}

// The binding must be longer than the buffer, so a finished one does not count as under way: "g i"
// starts with g, but once g and i are pressed it is left to matches.
bool startsWith(const Binding& binding, const std::vector<Press>& buffer) {
  if (binding.size() <= buffer.size()) return false;
  for (std::size_t i = 0; i < buffer.size(); ++i) {
    if (!stepEquals(binding[i], buffer[i].step)) return false;
  }
  return true;
}

bool matches(const Binding& binding, const std::vector<Press>& buffer) {
  if (binding.size() != buffer.size()) return false;
  for (std::size_t i = 0; i < buffer.size(); ++i) {
    if (!stepEquals(binding[i], buffer[i].step)) return false;
  }
  return true;
}

}  // namespace

Match match(const std::vector<Action>& actions, const std::vector<std::string>& scopes,
            std::vector<Press> buffer, const KeyEvent& e) {
  Match out;
  // The buffer's timer runs out 1200 ms after the last press, whether or not this one counts.
  if (!buffer.empty() && e.at - buffer.back().at >= kSequenceMs) buffer.clear();
  const bool modified = e.meta || e.ctrl;
  const bool special = e.key == "Escape" || e.key == "Tab";
  // Shift and Alt do not count as modified: while typing, Shift+A is text and is ignored, but
  // Ctrl+A goes on. An ignored press hands the buffer back, so a sequence survives it.
  if ((e.typing && !modified && !special) || modifierOnly(e.key)) {
    out.ignored = true;
    out.buffer = std::move(buffer);
    return out;
  }
  Step step = normalized(e.key, e.shift);
  step.ctrl = e.ctrl;
  step.alt = e.alt;
  step.meta = e.meta;
  buffer.push_back({std::move(step), e.at});

  const std::string top = scopes.empty() ? "global" : scopes.back();
  // While typing, an unmodified press gets this far only as Escape or Tab, and then reaches just
  // global and the top scope: with a dialog above a list, Escape skips the list's actions.
  // Otherwise a scope anywhere on the stack will do.
  auto candidate = [&](const Action& a) {
    if (a.scope == "global") return !e.typing || modified || special;
    if (e.typing && !modified) return a.scope == top;
    return std::find(scopes.begin(), scopes.end(), a.scope) != scopes.end();
  };
  bool sequence = false;
  for (const auto& a : actions) {
    if (!candidate(a)) continue;
    for (const auto& binding : bindingsOf(a)) {
      // The first full match in list order wins, even over a longer sequence: if a candidate binds
      // g by itself, "g i" cannot get under way.
      if (matches(binding, buffer)) {
        out.action = a.id;
        return out;  // the buffer empties
      }
      sequence = sequence || startsWith(binding, buffer);
    }
  }
  // Without a sequence the buffer empties as well, and a press that broke one is not tried again
  // by itself.
  if (sequence) {
    // A later candidate could still complete the buffer with one of its own bindings: look on.
    out.buffer = std::move(buffer);
  }
  return out;
}

std::vector<std::string> conflicts(const std::vector<Action>& actions) {
  std::vector<std::string> out;
  std::vector<std::vector<Binding>> parsed;
  parsed.reserve(actions.size());
  // Actions without readable bindings still add an empty list, which keeps parsed[i] in line with
  // actions[i].
  for (const auto& a : actions) parsed.push_back(bindingsOf(a));
  for (std::size_t i = 0; i < actions.size(); ++i) {
    // Looking back at earlier actions reports a pair once, so three actions on one key give three
    // warnings.
    for (std::size_t j = 0; j < i; ++j) {
      if (actions[j].scope != actions[i].scope) continue;
      const bool shared = std::any_of(parsed[i].begin(), parsed[i].end(), [&](const Binding& b) {
        return std::any_of(parsed[j].begin(), parsed[j].end(),
                           [&](const Binding& other) { return bindingEquals(b, other); });
      });
      if (shared) {
        out.push_back("[shortcuts] Conflict: " + actions[i].id + " en " + actions[j].id +
                      " delen sneltoets in scope " + actions[i].scope);
      }
    }
  }
  return out;
}

// Default keys stay reserved even when overridden. The result points into entries, so it is valid
// only while that vector lives unchanged.
const Entry* rebindConflict(const std::vector<Entry>& entries, std::string_view id,
                            const Binding& binding) {
  for (const auto& e : entries) {
    if (e.id == id || !e.customizable) continue;
    std::vector<std::string> keys = e.defaultKeys;
    if (e.overrideKeys) keys.insert(keys.end(), e.overrideKeys->begin(), e.overrideKeys->end());
    for (const auto& text : keys) {
      auto parsed = parse(text);
      if (parsed && bindingEquals(parsed.value(), binding)) return &e;
    }
  }
  return nullptr;
}

}  // namespace tarvel::shortcuts
