#pragma once
// The command bridge: {id, cmd, args} -> {id, ok, result | error}. Every call gets exactly one
// reply, refused and unknown commands included.
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace tarvel::host {

using json = nlohmann::json;

enum class ArgType { string, integer, boolean, object, byte_list, any };

struct ArgSpec {
  std::string name;
  ArgType type;
  bool required = true;
};

// Completes one call. Copies share the call; the first answer wins, and a call whose last copy
// goes away unanswered is answered with an error, so the page's promise always settles.
class Reply {
 public:
  using Send = std::function<void(std::string)>;
  Reply(json id, Send send);
  void ok(json result) const;
  void fail(std::string message) const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

using Handler = std::function<void(const json& args, Reply reply)>;

class Bridge {
 public:
  explicit Bridge(std::vector<std::string> allowed_origins);

  // Registering a name twice is a programming error (std::logic_error).
  void add(std::string name, std::vector<ArgSpec> args, Handler handler);
  bool has(std::string_view name) const;

  // Handles one raw message from `origin`; `send` receives the reply text (possibly later,
  // from the handler, on the UI thread).
  void handle(std::string_view origin, std::string_view message, Reply::Send send) const;

  bool origin_allowed(std::string_view origin) const;

 private:
  struct Command {
    std::vector<ArgSpec> args;
    Handler handler;
  };
  std::vector<std::string> origins_;
  std::map<std::string, Command, std::less<>> commands_;
};

// The error texts the page sees.
std::string permission_error(std::string_view command);
std::string origin_error(std::string_view origin);

}  // namespace tarvel::host
