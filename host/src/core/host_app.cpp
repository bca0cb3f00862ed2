/*
 * Connects the page's named commands to the platform layer and holds the state they share. A
 * message enters at handle_message, passes the bridge's checks and reaches a lambda from
 * register_commands, which answers at once or passes its Reply to a dialog callback or worker
 * thread. Events go the other way through emit, which runs script in the page. The save dialog
 * fills save_choices_ for save_file to use up, and listen fills listeners_, by which
 * deliver_deep_links decides whether to emit addresses or keep them. page_changed has to run when
 * the page is replaced, because both sets belong to one page.
 */
#include "core/host_app.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <thread>

#include "core/app_info.hpp"
#include "core/navigation.hpp"
#include "core/save_file.hpp"
#include "core/url.hpp"

namespace tarvel::host {
namespace {

// The development server's origin may call the host only when dev is set.
std::vector<std::string> allowed_origins(bool dev) {
  std::vector<std::string> o{kAppOrigin};
  if (dev) o.emplace_back(kDevOrigin);
  return o;
}

// The empty test is needed because all_of is true for an empty range. "mail/new:item_1" passes; "a
// b" and "a.b" do not.
bool valid_event_name(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_';
  });
}

// A value of the wrong type gives the fallback, not an error. That matters for fields nested in an
// object argument, which the bridge does not check.
std::string str(const json& args, const char* key, std::string fallback = "") {
  auto it = args.find(key);
  return it != args.end() && it->is_string() ? it->get<std::string>() : fallback;
}

bool flag(const json& args, const char* key) {
  auto it = args.find(key);
  return it != args.end() && it->is_boolean() && it->get<bool>();
}

// Button sets of the message dialog: a preset name or {ok, cancel} labels.
std::optional<std::vector<std::string>> buttons_of(const json& args) {
  auto it = args.find("buttons");
  // No choice means a single Ok button, whereas an unknown preset or a wrong shape gives nullopt
  // and the command is refused.
  if (it == args.end() || it->is_null()) return std::vector<std::string>{"Ok"};
  if (it->is_string()) {
    static const std::map<std::string, std::vector<std::string>> presets{
        {"Ok", {"Ok"}}, {"OkCancel", {"Ok", "Cancel"}}, {"YesNo", {"Yes", "No"}},
        {"YesNoCancel", {"Yes", "No", "Cancel"}}};
    auto p = presets.find(it->get<std::string>());
    if (p == presets.end()) return std::nullopt;
    return p->second;
  }
  // {"ok": "Send", "cancel": "Keep"} gives the labels Send and Keep, in that order; without cancel
  // there is one button.
  if (it->is_object() && it->contains("ok") && (*it)["ok"].is_string()) {
    std::vector<std::string> labels{(*it)["ok"].get<std::string>()};
    if (it->contains("cancel")) {
      if (!(*it)["cancel"].is_string()) return std::nullopt;
      labels.push_back((*it)["cancel"].get<std::string>());
    }
    return labels;
  }
  return std::nullopt;
}

std::optional<FileDialog> file_dialog_of(const json& args, bool save) {
  FileDialog d;
  d.save = save;
  json options = args.value("options", json::object());
  if (!options.is_object()) return std::nullopt;
  d.title = str(options, "title");
  d.default_path = str(options, "defaultPath");
  // Both flags are ignored for a save dialog, so its answer is a single path.
  d.directory = !save && flag(options, "directory");
  d.multiple = !save && flag(options, "multiple");
  if (auto f = options.find("filters"); f != options.end() && !f->is_null()) {
    if (!f->is_array()) return std::nullopt;
    for (const json& item : *f) {
      // A filter without an extension list refuses the whole dialog, while an entry in the list
      // that is not a string is skipped.
      if (!item.is_object() || !item.contains("extensions") || !item["extensions"].is_array()) return std::nullopt;
      FileFilter filter{str(item, "name"), {}};
      for (const json& e : item["extensions"])
        if (e.is_string()) filter.extensions.push_back(e.get<std::string>());
      d.filters.push_back(std::move(filter));
    }
  }
  return d;
}

}  // namespace

bool file_window_type_allowed(std::string_view type) {
  // Parameters, trailing spaces and case are dropped before comparing: "Image/PNG ; q=1" becomes
  // "image/png".
  std::string t(type.substr(0, type.find(';')));
  while (!t.empty() && t.back() == ' ') t.pop_back();
  std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::tolower(c); });
  // The size test refuses a bare "image/" with no subtype.
  auto starts = [&](std::string_view prefix) { return t.rfind(prefix, 0) == 0 && t.size() > prefix.size(); };
  // What the window can show as it is; a picture that is a document (SVG) only as text, by the page.
  if (t.find("xml") != std::string::npos) return false;
  return starts("image/") || starts("audio/") || starts("video/") || t == "application/pdf" || t == "text/plain";
}

HostApp::HostApp(Platform& platform, HostOptions options)
    : platform_(platform), options_(std::move(options)), bridge_(allowed_origins(options_.dev)),
      services_(platform, options_.services) {
  // Addresses given at start-up wait here until the page asks for them with get_current.
  current_links_ = options_.start_urls;
  register_commands();
}

std::vector<std::string> HostApp::deep_links_in(const std::vector<std::string>& args) {
  std::vector<std::string> links;
  for (const auto& a : args)
    if (parse_url(a).scheme == kUrlScheme) links.push_back(a);
  return links;
}

void HostApp::handle_message(const std::string& origin, const std::string& message, Reply::Send send) {
  bridge_.handle(origin, message, std::move(send));
}

// Leftover listeners would make deliver_deep_links emit to a page that is not listening yet, and
// leftover choices would let a new page write to files picked in the old one. next_listener_ keeps
// counting, so an old id does not match a new listener.
void HostApp::page_changed() {
  listeners_.clear();
  save_choices_.clear();
}

bool HostApp::emit(const std::string& event, const json& payload) {
  // The window may be showing another origin at this moment, and that page must not receive the
  // payload.
  if (!bridge_.origin_allowed(platform_.current_origin())) return false;
  json message{{"event", event}, {"payload", payload}};
  // JSON text is also a valid script expression, so it can stand as the argument. The leading test
  // makes the call a no-op when the page has no hook, so a true result means the script was handed
  // over, not that the event was received.
  platform_.eval("window.__TARVEL_HOST__ && window.__TARVEL_HOST__.__event(" + message.dump() + ");");
  return true;
}

void HostApp::deliver_deep_links(const std::vector<std::string>& urls) {
  if (urls.empty()) return;
  // Until the interface listens, keep the addresses where get_current finds them.
  auto it = listeners_.find(kDeepLinkEvent);
  // The set can be empty while its entry still exists, because unlisten removes ids and not the
  // entry. If emit refuses the origin, control falls through and the addresses are kept.
  if (it != listeners_.end() && !it->second.empty() && emit(kDeepLinkEvent, urls)) return;
  current_links_.insert(current_links_.end(), urls.begin(), urls.end());
}

bool HostApp::record(const std::string& line) {
  std::ofstream out(options_.test_opener_file, std::ios::app);
  out << line << '\n';
  // A failed open or write leaves the stream in an error state, so one test at the end covers
  // both.
  return static_cast<bool>(out);
}

bool HostApp::open_external(const std::string& address) {
  std::string url = mailto_passed_on(address);
  // With a test file set, the address is logged in the same converted form the platform would get,
  // and no program is started.
  if (!options_.test_opener_file.empty()) return record(url);
  return platform_.open_uri(url);
}

void HostApp::register_commands() {
  using T = ArgType;
  Bridge& b = bridge_;

  // The path must equal the string the save dialog returned. The choice is used up before writing
  // begins, so after a failed write the user has to choose again.
  b.add("save_file", {{"path", T::string}, {"contents", T::byte_list}}, [this](const json& args, Reply reply) {
    auto path = args["path"].get<std::string>();
    // A page must not write wherever it likes: only where the user just pointed, once.
    if (!save_choices_.erase(path))
      return reply.fail("save_file writes only to a file just chosen in the save dialog: \"" + path + "\"");
    // Copied out because args is only borrowed for the length of the handler, and the thread runs
    // on after it.
    auto bytes = args["contents"].get<std::vector<std::uint8_t>>();
    // Large files must not stall the window; the answer goes back on the UI thread.
    std::thread([this, path = std::move(path), bytes = std::move(bytes), reply]() {
      auto error = save_file(path, bytes);
      // The captured reply keeps the call open after the handler has returned; without a copy here
      // the bridge would answer it with an error.
      platform_.dispatch([reply, error] { error ? reply.fail(*error) : reply.ok(nullptr); });
    }).detach();
  });

  b.add("plugin:opener|open_url", {{"url", T::string}, {"with", T::any, false}}, [this](const json& args, Reply reply) {
    // Choosing the program would let the page start any executable; only the default handler is used.
    if (args.contains("with") && !args["with"].is_null())
      return reply.fail("invalid argument \"with\" for command \"plugin:opener|open_url\": choosing a program is not supported");
    auto url = args["url"].get<std::string>();
    // The check is on the address as the page gave it, before open_external converts it.
    if (!opener_allows(url)) return reply.fail("the opener does not open \"" + url + "\"");
    if (!open_external(url)) return reply.fail("no program could open \"" + url + "\"");
    reply.ok(nullptr);
  });

  b.add("plugin:opener|reveal_item_in_dir", {{"path", T::string}}, [this](const json& args, Reply reply) {
    auto path = args["path"].get<std::string>();
    // The empty test comes first so that the first character exists when it is read.
    if (path.empty() || path[0] != '/') return reply.fail("the path to reveal must be absolute");
    bool ok = options_.test_opener_file.empty() ? platform_.reveal_item(path) : record("reveal " + path);
    ok ? reply.ok(nullptr) : reply.fail("the folder of \"" + path + "\" could not be shown");
  });

  b.add("plugin:dialog|message",
        {{"message", T::string}, {"title", T::string, false}, {"kind", T::string, false}, {"buttons", T::any, false}},
        [this](const json& args, Reply reply) {
          auto buttons = buttons_of(args);
          if (!buttons)
            return reply.fail("invalid argument \"buttons\" for command \"plugin:dialog|message\": unknown button set");
          MessageDialog d{args["message"].get<std::string>(), str(args, "title", kProductName),
                          str(args, "kind", "info"), *buttons};
          // The callback owns a copy of the reply, so the call stays open while the dialog is
          // showing.
          platform_.message_dialog(d, [reply](std::string label) { reply.ok(label); });
        });

  // Both dialogs share one body. save is captured by value since the handlers outlive the loop.
  for (bool save : {false, true}) {
    b.add(save ? "plugin:dialog|save" : "plugin:dialog|open", {{"options", T::object, false}},
          [this, save](const json& args, Reply reply) {
            auto d = file_dialog_of(args, save);
            if (!d) return reply.fail(std::string("invalid argument \"options\" for command \"plugin:dialog|") +
                                      (save ? "save" : "open") + "\"");
            bool many = d->multiple;
            platform_.file_dialog(*d, [this, reply, many, save](std::optional<std::vector<std::string>> paths) {
              // Cancelling is a normal outcome and answers null, not an error.
              if (!paths || paths->empty()) return reply.ok(nullptr);
              // Grants save_file one write to this path; paths from the open dialog grant none.
              if (save) save_choices_.insert(paths->front());
              // The shape follows the request, not the number of files: with multiple set, one
              // picked file still comes back as a list of one.
              many ? reply.ok(*paths) : reply.ok(paths->front());
            });
          });
  }

  // An attachment's bytes in a window of their own ("Tabblad", "Printen"): the web view opens no
  // windows itself, and a file of a mail never becomes a document of the interface's origin.
  b.add("open_file_window",
        {{"title", T::string}, {"type", T::string}, {"contents", T::byte_list}, {"print", T::boolean, false}},
        [this](const json& args, Reply reply) {
          FileWindow w{args["title"].get<std::string>(), args["type"].get<std::string>(),
                       args["contents"].get<std::vector<std::uint8_t>>(), flag(args, "print")};
          if (!file_window_type_allowed(w.type))
            return reply.fail("open_file_window does not show files of type \"" + w.type + "\"");
          // The limit is compared in bytes; the shift by 20 divides by 1048576 for the message,
          // and a file of exactly the limit is accepted.
          if (w.bytes.size() > kMaxFileWindowBytes)
            return reply.fail("open_file_window shows files up to " + std::to_string(kMaxFileWindowBytes >> 20) +
                              " MB");
          // Unlike open_url, the test record does not replace the action: the window is shown as
          // well. It has to come before the next step, which moves w away.
          if (!options_.test_opener_file.empty())
            record("window " + w.type + " " + std::to_string(w.bytes.size()) + (w.print ? " print " : " ") + w.title);
          platform_.show_file_window(std::move(w)) ? reply.ok(nullptr)
                                                   : reply.fail("the file could not be shown in a window");
        });

  // Reading does not clear the list, so a reloaded page is given the same addresses again.
  b.add("plugin:deep-link|get_current", {}, [this](const json&, Reply reply) {
    current_links_.empty() ? reply.ok(nullptr) : reply.ok(current_links_);
  });

  b.add("plugin:process|exit", {{"code", T::integer, false}}, [this](const json& args, Reply reply) {
    // Answered first, because once the process is ending there may be no chance to send the reply.
    reply.ok(nullptr);
    platform_.exit_process(args.value("code", 0));
  });
  b.add("plugin:process|restart", {}, [this](const json&, Reply reply) {
    reply.ok(nullptr);
    platform_.restart_process();
  });

  b.add("plugin:app|version", {}, [](const json&, Reply reply) { reply.ok(kVersion); });
  b.add("plugin:app|name", {}, [](const json&, Reply reply) { reply.ok(kProductName); });
  b.add("plugin:app|identifier", {}, [](const json&, Reply reply) { reply.ok(kIdentifier); });

  b.add("plugin:event|listen", {{"event", T::string}}, [this](const json& args, Reply reply) {
    auto event = args["event"].get<std::string>();
    if (!valid_event_name(event)) return reply.fail("invalid event name \"" + event + "\"");
    // Ids come from one counter for all events, so two listeners on the same event can be removed
    // separately.
    long long id = next_listener_++;
    listeners_[event].insert(id);
    reply.ok(id);
    // Addresses that arrived before anyone listened are still reported by get_current.
  });
  b.add("plugin:event|unlisten", {{"event", T::string}, {"eventId", T::integer}}, [this](const json& args, Reply reply) {
    auto it = listeners_.find(args["event"].get<std::string>());
    // An unknown event or id is ignored and still answered with ok, so unlistening twice does no
    // harm.
    if (it != listeners_.end()) it->second.erase(args["eventId"].get<long long>());
    reply.ok(nullptr);
  });
  auto emit_handler = [this](const json& args, Reply reply) {
    auto event = args["event"].get<std::string>();
    if (!valid_event_name(event)) return reply.fail("invalid event name \"" + event + "\"");
    // A missing payload is sent as null. The result is not looked at, so the page gets ok even
    // when the event was withheld because of the origin.
    emit(event, args.value("payload", json(nullptr)));
    reply.ok(nullptr);
  };
  b.add("plugin:event|emit", {{"event", T::string}, {"payload", T::any, false}}, emit_handler);
  // One window: every target is the window `main`.
  b.add("plugin:event|emit_to", {{"target", T::any, false}, {"event", T::string}, {"payload", T::any, false}},
        emit_handler);

  // These go into the same bridge, so a name already used above would throw std::logic_error
  // during construction.
  services_.register_commands(b);
}

}  // namespace tarvel::host
