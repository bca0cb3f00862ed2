#pragma once
// Keyboard shortcuts: the key notation ("Meta+Shift+a", "g i"), matching a key press against the
// registered actions with a buffer for sequences, conflicts, recording a binding, how a binding
// is shown, and the stored overrides' migration.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarvel/result.hpp"

namespace tarvel::shortcuts {

inline constexpr const char* kInvalidBinding = "invalid_binding";
inline constexpr const char* kStoreKey = "tarvel-shortcuts";
inline constexpr int kStoreVersion = 2;
// A press more than this long after the last one starts a new sequence.
inline constexpr std::int64_t kSequenceMs = 1200;

struct Step {
  std::string key;
  bool ctrl = false, alt = false, shift = false, meta = false;
  friend bool operator==(const Step&, const Step&) = default;
};
using Binding = std::vector<Step>;

// A key with Shift held or not: a shifted character becomes its unshifted key with shift set
// ("?" is "/" with shift); "#" stays "#" without Shift and is "3" with it; " " is "space"; other
// keys are lower-cased.
Step normalized(std::string_view key, bool shift);

// Steps separated by blanks, each modifiers and a key joined by "+"; modifiers ctrl, alt, shift,
// cmd and meta in any case (cmd is meta). invalid_binding for an empty binding or step, or an
// unknown modifier.
Result<Binding> parse(std::string_view text);

// A written step against a pressed one: equal ctrl, alt and meta; equal keys, where "#" equals
// Shift+3; shift compared for letters and digits and for keys without ctrl, alt or meta.
bool stepEquals(const Step& written, const Step& pressed);
bool bindingEquals(const Binding& a, const Binding& b);

struct Action {
  std::string id;
  std::string scope;
  std::vector<std::string> keys;
};

struct Press {
  Step step;
  std::int64_t at = 0;
};

struct KeyEvent {
  std::string key;
  bool ctrl = false, alt = false, shift = false, meta = false;
  bool typing = false;  // the focus is in a text field, text area, selection list or editable
  std::int64_t at = 0;  // ms
};

struct Match {
  std::optional<std::string> action;  // the winner: run it
  std::vector<Press> buffer;          // keep for the next press
  bool ignored = false;               // typing, or a modifier alone
};

// One key press against the actions (in registration order) and the scope stack (bottom first);
// `buffer` is what the previous press answered.
Match match(const std::vector<Action>& actions, const std::vector<std::string>& scopes,
            std::vector<Press> buffer, const KeyEvent& event);

// For each action that shares a binding with an earlier one of its scope: the warning
// "[shortcuts] Conflict: <id> en <earlier id> delen sneltoets in scope <scope>".
std::vector<std::string> conflicts(const std::vector<Action>& actions);

struct Entry {
  std::string id;
  std::string label;
  std::vector<std::string> defaultKeys;
  std::optional<std::vector<std::string>> overrideKeys;
  bool customizable = true;
};
// The other customizable entry whose default or overridden bindings hold `binding`, if any.
const Entry* rebindConflict(const std::vector<Entry>& entries, std::string_view id,
                            const Binding& binding);

// A recorded key press as a binding ("Meta", "Ctrl", "Alt", "Shift" when held, then the key);
// none for a modifier alone.
std::optional<std::string> record(std::string_view key, bool ctrl, bool alt, bool shift, bool meta);

// How a binding is shown: its steps, each a list of key symbols (⌘, ⇧, ⌥, Ctrl, ↩, Esc, …).
std::vector<std::vector<std::string>> display(std::string_view binding);
// Bindings joined by " of ", steps by " dan ", keys by "+".
std::string displayText(const std::vector<std::string>& bindings);

// A stored {overrides} record of any version as version 2: version 1's ids renamed (unless the
// new id has its own), "global.escape" dropped, entries that are no list of bindings dropped.
nlohmann::json migrate(const nlohmann::json& state, int version);

}  // namespace tarvel::shortcuts
