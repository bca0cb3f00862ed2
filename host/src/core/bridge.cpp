/*
 * Turns a raw JSON message into a checked call of a registered handler and sends the outcome back
 * as JSON text. Bridge::handle tests the message's shape, then the origin, the command name and
 * the arguments, and stops at the first failure. The Reply made at the start carries the id
 * through all of these steps and on into the handler, which may keep a copy and answer later.
 */
#include "core/bridge.hpp"

#include <algorithm>
#include <stdexcept>

namespace tarvel::host {

struct Reply::State {
  json id;
  Send send;
  bool done = false;
  // Runs when the last Reply copy is gone, for example when a dialog callback is destroyed without
  // being called.
  ~State() {
    if (!done && send) send(json{{"id", id}, {"ok", false}, {"error", "the command ended without an answer"}}.dump());
  }
};

Reply::Reply(json id, Send send) : state_(std::make_shared<State>()) {
  state_->id = std::move(id);
  state_->send = std::move(send);
}

void Reply::ok(json result) const {
  if (state_->done) return;
  // Set before sending, so an answer attempted from within send, or the destructor later, does not
  // produce a second one.
  state_->done = true;
  state_->send(json{{"id", state_->id}, {"ok", true}, {"result", std::move(result)}}.dump());
}

void Reply::fail(std::string message) const {
  if (state_->done) return;
  state_->done = true;
  state_->send(json{{"id", state_->id}, {"ok", false}, {"error", std::move(message)}}.dump());
}

std::string permission_error(std::string_view command) {
  return "command \"" + std::string(command) + "\" is not allowed";
}

std::string origin_error(std::string_view origin) {
  return "origin \"" + std::string(origin) + "\" may not call the host";
}

namespace {

std::string argument_error(std::string_view command, std::string_view arg, std::string_view what) {
  return "invalid argument \"" + std::string(arg) + "\" for command \"" + std::string(command) + "\": " +
         std::string(what);
}

// Checks one argument; returns an empty string when it fits.
std::string check(const json& v, ArgType type) {
  switch (type) {
    case ArgType::string:
      return v.is_string() ? "" : "expected a string";
    case ArgType::integer:
      return v.is_number_integer() ? "" : "expected an integer";
    case ArgType::boolean:
      return v.is_boolean() ? "" : "expected true or false";
    case ArgType::object:
      return v.is_object() ? "" : "expected an object";
    case ArgType::byte_list: {
      if (!v.is_array()) return "expected a list of byte values";
      for (size_t i = 0; i < v.size(); ++i) {
        const json& b = v[i];
        // The parser stores non-negative numbers as unsigned, while values built in C++ from an
        // int are signed, so both kinds are accepted. A 256 at index 2 is reported with that
        // index; 1.0 is a float and fails.
        bool fits = (b.is_number_unsigned() && b.get<uint64_t>() <= 255) ||
                    (b.is_number_integer() && b.get<int64_t>() >= 0 && b.get<int64_t>() <= 255);
        if (!fits) return "expected a byte value 0..255 at index " + std::to_string(i) + ", got " + b.dump();
      }
      return "";
    }
    case ArgType::any:
      return "";
  }
  return "unknown type";
}

}  // namespace

Bridge::Bridge(std::vector<std::string> allowed_origins) : origins_(std::move(allowed_origins)) {}

void Bridge::add(std::string name, std::vector<ArgSpec> args, Handler handler) {
  // Without this test emplace would silently keep the first handler and drop the new one.
  if (commands_.contains(name)) throw std::logic_error("bridge command registered twice: " + name);
  commands_.emplace(std::move(name), Command{std::move(args), std::move(handler)});
}

bool Bridge::has(std::string_view name) const { return commands_.find(name) != commands_.end(); }

bool Bridge::origin_allowed(std::string_view origin) const {
  return std::find(origins_.begin(), origins_.end(), origin) != origins_.end();
}

void Bridge::handle(std::string_view origin, std::string_view message, Reply::Send send) const {
  // With exceptions turned off, bad JSON gives a discarded value that is no object, so it ends as
  // a malformed message with a null id.
  json msg = json::parse(message, nullptr, false);
  json id = msg.is_object() && msg.contains("id") ? msg["id"] : json(nullptr);
  Reply reply(id, std::move(send));
  if (!msg.is_object() || !msg.contains("cmd") || !msg["cmd"].is_string())
    return reply.fail("malformed bridge message");
  // Tested before the lookup, so a foreign origin cannot tell known commands from unknown ones.
  if (!origin_allowed(origin)) return reply.fail(origin_error(origin));
  const std::string name = msg["cmd"].get<std::string>();
  auto it = commands_.find(name);
  if (it == commands_.end()) return reply.fail(permission_error(name));

  json args = msg.contains("args") && !msg["args"].is_null() ? msg["args"] : json::object();
  if (!args.is_object()) return reply.fail(argument_error(name, "args", "expected an object"));
  for (const ArgSpec& spec : it->second.args) {
    auto a = args.find(spec.name);
    // Null counts as absent but stays in args, so a handler reading an optional argument can still
    // meet a null.
    if (a == args.end() || a->is_null()) {
      if (spec.required) return reply.fail("missing required argument \"" + spec.name + "\" for command \"" + name + "\"");
      continue;
    }
    if (auto why = check(*a, spec.type); !why.empty()) return reply.fail(argument_error(name, spec.name, why));
  }
  try {
    it->second.handler(args, reply);
  } catch (const std::exception& e) {
    // Does nothing if the handler had already answered before it threw.
    reply.fail(e.what());
  }
}

}  // namespace tarvel::host
