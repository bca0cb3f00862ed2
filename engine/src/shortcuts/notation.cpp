// The key notation: parsing bindings, normalising keys, comparing steps.

#include <algorithm>

#include "tarvel/shortcuts/shortcuts.hpp"
#include "tarvel/text/utf.hpp"

namespace tarvel::shortcuts {
namespace {

// Shifted characters of a US keyboard and their unshifted keys.
constexpr std::pair<std::string_view, std::string_view> kShifted[] = {
    {"?", "/"},  {"!", "1"}, {"@", "2"},  {"$", "4"}, {"%", "5"}, {"^", "6"}, {"&", "7"},
    {"*", "8"},  {"(", "9"}, {")", "0"},  {"_", "-"}, {"+", "="}, {"{", "["}, {"}", "]"},
    {"|", "\\"}, {":", ";"}, {"\"", "'"}, {"<", ","}, {">", "."}, {"~", "`"}};

// Case is folded here for key names and modifiers alike, so "Ctrl+K" and "ctrl+k" parse to the
// same step.
std::string lower(std::string_view s) { return text::toLower(s); }

// True for one ASCII letter or digit; stepEquals compares Shift strictly for such keys. The cast
// matters because std::isalnum is undefined for negative char values.
bool singleAlnum(std::string_view key) {
  return key.size() == 1 && std::isalnum(static_cast<unsigned char>(key[0])) != 0;
}

// The pieces are views into the text, so the text must outlive them. Runs of blanks give no empty
// pieces.
std::vector<std::string_view> splitBlanks(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0) ++i;
    std::size_t j = i;
    while (j < text.size() && std::isspace(static_cast<unsigned char>(text[j])) == 0) ++j;
    if (j > i) out.push_back(text.substr(i, j - i));
    i = j;
  }
  return out;
}

Error invalid(std::string message) { return {kInvalidBinding, std::move(message)}; }

}  // namespace

Step normalized(std::string_view key, bool shift) {
  Step s;
  // "#" is kept out of kShifted because the Shift state decides its form: with Shift it becomes
  // "3", without it stays "#". stepEquals joins the two forms again.
  if (key == "#") {
    s.key = shift ? "3" : "#";
    s.shift = shift;
    return s;
  }
  for (const auto& [shifted, plain] : kShifted) {
    if (key == shifted) {
      s.key = plain;
      s.shift = true;
      return s;
    }
  }
  s.key = key == " " ? "space" : lower(key);
  s.shift = shift;
  return s;
}

// The modifiers and the key of one written step; "+" alone, or after "+", is the key "+".
Result<Step> parseStep(std::string_view step, std::string_view whole) {
  std::string_view key;
  std::string_view mods;
  if (step == "+") {
    key = step;
  } else if (step.size() >= 2 && step.substr(step.size() - 2) == "++") {
    key = "+";
    mods = step.substr(0, step.size() - 2);
  } else {
    // The last "+" separates the key from its modifiers: "ctrl+shift+k" gives key "k" and
    // modifiers "ctrl+shift", while "ctrl+" leaves an empty key and fails below.
    const auto plus = step.rfind('+');
    key = plus == std::string_view::npos ? step : step.substr(plus + 1);
    if (plus != std::string_view::npos) mods = step.substr(0, plus);
  }
  if (key.empty()) return invalid("Sneltoets \"" + std::string(whole) + "\" mist een toets");
  bool ctrl = false, alt = false, shift = false, meta = false;
  while (!mods.empty()) {
    const auto plus = mods.find('+');
    const std::string name = lower(mods.substr(0, plus));
    if (name == "ctrl")
      ctrl = true;
    else if (name == "alt")
      alt = true;
    else if (name == "shift")
      shift = true;
    else if (name == "cmd" || name == "meta")
      meta = true;
    else {
      return invalid("Onbekende modifier \"" + name + "\" in sneltoets \"" + std::string(whole) +
                     "\"");
    }
    mods = plus == std::string_view::npos ? std::string_view() : mods.substr(plus + 1);
  }
  // The key "+" is itself a shifted character, so "ctrl++" ends as key "=" with both Ctrl and
  // Shift set.
  Step s = normalized(key, shift);
  s.shift = s.shift || shift;
  s.ctrl = ctrl;
  s.alt = alt;
  s.meta = meta;
  return s;
}

// The first bad step ends the parse with its error. A blank text is an error too, so a returned
// binding holds at least one step.
Result<Binding> parse(std::string_view text) {
  Binding out;
  for (auto step : splitBlanks(text)) {
    auto parsed = parseStep(step, text);
    if (!parsed) return parsed.error();
    out.push_back(std::move(parsed).value());
  }
  if (out.empty()) return invalid("Lege sneltoets");
  return out;
}

bool stepEquals(const Step& written, const Step& pressed) {
  if (written.ctrl != pressed.ctrl || written.alt != pressed.alt || written.meta != pressed.meta) {
    return false;
  }
  if (written.key != pressed.key) {
    // Differing keys can match only as an unshifted "#" against Shift with "3", in either
    // direction.
    auto hash = [](const Step& s) { return s.key == "#" && !s.shift; };
    auto shiftThree = [](const Step& s) { return s.key == "3" && s.shift; };
    return (hash(written) && shiftThree(pressed)) || (shiftThree(written) && hash(pressed));
  }
  // With Ctrl, Alt or Meta held, Shift is ignored unless the key is a letter or digit: "ctrl+/"
  // equals "ctrl+?", but "ctrl+k" differs from "ctrl+shift+k".
  const bool modified = written.ctrl || written.alt || written.meta;
  if (singleAlnum(written.key) || !modified) return written.shift == pressed.shift;
  return true;
}

bool bindingEquals(const Binding& a, const Binding& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!stepEquals(a[i], b[i])) return false;
  }
  return true;
}

}  // namespace tarvel::shortcuts
