/*
 * Puts the functions of tarvel::shortcuts on the bridge. A handler reads its JSON arguments
 * through Reader, calls the matching function and encodes the answer; registerShortcutFunctions
 * ties the handlers to their public names, descriptions and shapes. No key state is kept here: the
 * buffer of a sequence goes out with one answer and has to come back with the next press. Shapes
 * and handlers spell out the same fields separately, so a change to one needs the same change in
 * the other.
 */
#include "../bridge/modules.hpp"
#include "../mail/codec.hpp"
#include "tarvel/bridge/args.hpp"
#include "tarvel/shortcuts/shortcuts.hpp"

namespace tarvel::bridge::detail {
namespace {

namespace sc = shortcuts;
namespace md = mail::detail;

// encodeStep and decodeStep name the same five fields, so the three change together.
Shape stepShape() {
  return object({{"key", string()},
                 {"ctrl", boolean()},
                 {"alt", boolean()},
                 {"shift", boolean()},
                 {"meta", boolean()}})
      .named("KeyStep");
}

// at is a number(), so a fractional time fits the shape, although match works with whole ones.
Shape pressShape() { return object({{"step", stepShape()}, {"at", number()}}).named("KeyPress"); }

Shape actionShape() {
  return object({{"id", string()}, {"scope", string()}, {"keys", array(string())}})
      .named("ShortcutBinding");
}

Json encodeStep(const sc::Step& s) {
  return {{"key", s.key}, {"ctrl", s.ctrl}, {"alt", s.alt}, {"shift", s.shift}, {"meta", s.meta}};
}

// Filled by position, so the order must follow the members of Step; two swapped flags would still
// compile.
sc::Step decodeStep(const Reader& r) {
  return {r.string("key"), r.boolean("ctrl"), r.boolean("alt"), r.boolean("shift"),
          r.boolean("meta")};
}

// Keeps the order of the list, which decides the winner in sc::match and which action of a pair
// sc::conflicts names first.
std::vector<sc::Action> decodeActions(const Reader& args) {
  std::vector<sc::Action> out;
  const Json& list = args.array("actions");
  for (std::size_t i = 0; i < list.size(); ++i) {
    Reader a = args.element("actions", list, i);
    out.push_back({a.string("id"), a.string("scope"), md::decodeStrings(a, "keys")});
  }
  return out;
}

Result<Json> parse(const Json& json) {
  // The sc:: matters here: the plain name would find this handler instead.
  auto parsed = sc::parse(Reader(json).string("binding"));
  if (!parsed) return parsed.error();
  Json out = Json::array();
  for (const auto& s : parsed.value()) out.push_back(encodeStep(s));
  return out;
}

Result<Json> match(const Json& json) {
  Reader args(json);
  std::vector<sc::Press> buffer;
  // The shape declares the buffer optional, since a first press has no earlier steps to send.
  const Json& pressed = args.array("buffer", true);
  for (std::size_t i = 0; i < pressed.size(); ++i) {
    Reader p = args.element("buffer", pressed, i);
    // The cast cuts off fractions, so 1500.7 becomes 1500, and the buffer sent back holds the cut
    // value.
    buffer.push_back({decodeStep(p.object("step")), static_cast<std::int64_t>(p.number("at"))});
  }
  Reader e = args.object("event");
  // Filled by position as well. A flag the caller leaves out counts as not held, and a missing
  // typing as not typing.
  sc::KeyEvent event{e.string("key"),
                     e.optBoolean("ctrl").value_or(false),
                     e.optBoolean("alt").value_or(false),
                     e.optBoolean("shift").value_or(false),
                     e.optBoolean("meta").value_or(false),
                     e.optBoolean("typing").value_or(false),
                     static_cast<std::int64_t>(e.number("at"))};
  // m.buffer replaces the caller's buffer whatever the outcome: it is empty after a match and
  // still holds the earlier steps after an ignored press.
  const auto m =
      sc::match(decodeActions(args), md::decodeStrings(args, "scopes"), std::move(buffer), event);
  Json outBuffer = Json::array();
  for (const auto& p : m.buffer) outBuffer.push_back({{"step", encodeStep(p.step)}, {"at", p.at}});
  // action is null both for an ignored press and for one that matched nothing; ignored tells the
  // two apart.
  return Json{{"action", m.action ? Json(*m.action) : Json(nullptr)},
              {"buffer", std::move(outBuffer)},
              {"ignored", m.ignored}};
}

Result<Json> conflicts(const Json& json) {
  return Json(sc::conflicts(decodeActions(Reader(json))));
}

Result<Json> checkRebind(const Json& json) {
  Reader args(json);
  const std::string binding = args.string("binding");
  // Comes before the entries are read, so an unreadable binding returns its own error at once.
  auto parsed = sc::parse(binding);
  if (!parsed) return parsed.error();
  std::vector<sc::Entry> entries;
  const Json& list = args.array("entries");
  for (std::size_t i = 0; i < list.size(); ++i) {
    Reader e = args.element("entries", list, i);
    // An entry counts as customizable unless it says otherwise, so leaving the field out makes it
    // able to block a rebind.
    sc::Entry entry{e.string("id"), e.string("label"), md::decodeStrings(e, "defaultKeys"),
                    std::nullopt, e.optBoolean("customizable").value_or(true)};
    // Stays unset when the caller sends no overrides; with them, rebindConflict compares both
    // lists.
    if (e.has("overrideKeys")) entry.overrideKeys = md::decodeStrings(e, "overrideKeys");
    entries.push_back(std::move(entry));
  }
  // other points into entries, which therefore has to live until the answer is built.
  const sc::Entry* other = sc::rebindConflict(entries, args.string("id"), parsed.value());
  if (other == nullptr) return Json{{"ok", true}};
  // The message quotes the binding as it was sent, such as Meta+k, not the symbols display would
  // give.
  return Json{{"ok", false},
              {"conflict", {{"id", other->id}, {"label", other->label}}},
              {"message", binding + " is al in gebruik door " + other->label +
                              ". Wijzig die eerst of kies een andere toets."}};
}

Result<Json> recordKey(const Json& json) {
  Reader args(json);
  const std::string key = args.string("key");
  // Tested before the modifiers are read, so Shift+Escape cancels too and Escape cannot be
  // recorded through this function.
  if (key == "Escape") return Json{{"binding", nullptr}, {"cancel", true}};
  auto binding = sc::record(
      key, args.optBoolean("ctrl").value_or(false), args.optBoolean("alt").value_or(false),
      args.optBoolean("shift").value_or(false), args.optBoolean("meta").value_or(false));
  // A null binding with cancel false means a lone modifier or an empty key: there is nothing to
  // store, but the recording was not cancelled.
  return Json{{"binding", binding ? Json(*binding) : Json(nullptr)}, {"cancel", false}};
}

// Both results come from the same list, once as a line of text and once nested by binding, step
// and key. "g i" gives "G dan I" and the steps G and I.
Result<Json> formatBindings(const Json& json) {
  const auto bindings = md::decodeStrings(Reader(json), "bindings");
  Json parts = Json::array();
  for (const auto& b : bindings) parts.push_back(sc::display(b));
  return Json{{"text", sc::displayText(bindings)}, {"bindings", std::move(parts)}};
}

// state is passed on raw because sc::migrate checks its form itself, even when it is no object.
Result<Json> migrate(const Json& json) {
  Reader args(json);
  return sc::migrate(args.raw("state"), static_cast<int>(args.integer("version")));
}

}  // namespace

void registerShortcutFunctions(Registry& r) {
  // Matches what sc::migrate lets through: an id with a list of strings, which may be empty.
  const Shape overrides = record(array(string()));
  // The opt() flags here go with the optBoolean reads in match; a flag made required on one side
  // must be required on the other.
  const Shape keyEvent = object({{"key", string()},
                                 opt("ctrl", boolean()),
                                 opt("alt", boolean()),
                                 opt("shift", boolean()),
                                 opt("meta", boolean()),
                                 opt("typing", boolean()),
                                 {"at", number()}})
                             .named("ShortcutKeyEvent");
  r.add("shortcuts.parse",
        {"the steps of a binding (\"g i\", \"Meta+Shift+a\"): shifted characters as their key with "
         "shift, \"#\" kept unless written with Shift; invalid_binding for an empty step or an "
         "unknown modifier",
         object({{"binding", string()}}), array(stepShape())},
        parse);
  r.add(
      "shortcuts.match",
      {"one key press against the actions (registration order) and scope stack (bottom "
       "first): the winning action, or the buffer to keep while a sequence is under way; a "
       "press 1200 ms or more after the buffer's last starts afresh",
       object({{"actions", array(actionShape())},
               {"scopes", array(string())},
               opt("buffer", array(pressShape())),
               {"event", keyEvent}}),
       object(
           {{"action", string().orNull()}, {"buffer", array(pressShape())}, {"ignored", boolean()}})
           .named("ShortcutMatch")},
      match);
  r.add("shortcuts.conflicts",
        {"the warning for each action that shares a binding with an earlier one of its scope",
         object({{"actions", array(actionShape())}}), array(string())},
        conflicts);
  // conflict and message are optional because checkRebind sends them with a refusal and leaves
  // them out when ok is true.
  r.add("shortcuts.checkRebind",
        {"whether `binding` may become the only binding of `id`: refused with the message when "
         "another customizable entry holds it (default or overridden)",
         object({{"entries", array(object({{"id", string()},
                                           {"label", string()},
                                           {"defaultKeys", array(string())},
                                           opt("overrideKeys", array(string())),
                                           opt("customizable", boolean())}))},
                 {"id", string()},
                 {"binding", string()}}),
         object({{"ok", boolean()},
                 opt("conflict", object({{"id", string()}, {"label", string()}})),
                 opt("message", string())})
             .named("RebindCheck")},
        checkRebind);
  r.add("shortcuts.record",
        {"a key press recorded as a binding (Meta, Ctrl, Alt, Shift when held, then the key; "
         "Space for the space bar); null for a modifier alone; Escape cancels",
         object({{"key", string()},
                 opt("ctrl", boolean()),
                 opt("alt", boolean()),
                 opt("shift", boolean()),
                 opt("meta", boolean())}),
         object({{"binding", string().orNull()}, {"cancel", boolean()}})},
        recordKey);
  r.add("shortcuts.format",
        {"bindings as shown: per binding its steps' key symbols, and the text (\" of \" between "
         "bindings, \" dan \" between steps, \"+\" between keys)",
         object({{"bindings", array(string())}}),
         object({{"text", string()}, {"bindings", array(array(array(string())))}})},
        formatBindings);
  // state is any() so that whatever was stored can be handed in, damaged records included.
  r.add("shortcuts.migrate",
        {"a stored overrides record of any version as version 2 (version 1's ids renamed, "
         "global.escape dropped, entries that are no list of bindings dropped)",
         object({{"state", any()}, {"version", integer()}}),
         object({{"overrides", overrides}}).named("ShortcutsState")},
        migrate);
  // Key and version come from the engine's own constants, so the interface needs no copies of them
  // that could drift apart.
  r.addConstant("shortcutsStore", "where the shortcut overrides are stored and their version",
                object({{"key", string()}, {"version", integer()}}),
                Json{{"key", sc::kStoreKey}, {"version", sc::kStoreVersion}});
}

}  // namespace tarvel::bridge::detail
