#pragma once
// The portable host: the commands of the bridge, host events and deep links, on top of a Platform.
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/bridge.hpp"
#include "core/host_services.hpp"
#include "core/platform.hpp"

namespace tarvel::host {

struct HostOptions {
  bool dev = false;                     // the dev server's origin may call too
  std::vector<std::string> start_urls;  // tarvel:// addresses of this start
  std::string test_opener_file;         // when set, opened addresses are appended here instead
  ServiceOptions services;              // updater, credential store, outside requests
};

inline constexpr const char* kDeepLinkEvent = "deep-link://new-url";

// The largest file open_file_window takes (its bytes travel as a JSON list of numbers).
inline constexpr std::size_t kMaxFileWindowBytes = 50u << 20;

// The types a file window shows: pictures (not SVG), PDF, plain text, sound and video.
bool file_window_type_allowed(std::string_view type);

class HostApp {
 public:
  HostApp(Platform& platform, HostOptions options);

  // A raw bridge message from the page whose document has `origin`.
  void handle_message(const std::string& origin, const std::string& message, Reply::Send send);

  // Addresses handed over by a later start of the program.
  void deliver_deep_links(const std::vector<std::string>& urls);

  // A new document replaced the page: its listeners are gone.
  void page_changed();

  // Sends a host event to the page's listeners; false when the page may not receive it.
  bool emit(const std::string& event, const json& payload);

  // The system's default handler, or the test recorder.
  bool open_external(const std::string& url);

  const Bridge& bridge() const { return bridge_; }

  // Start-up arguments: the tarvel:// addresses among them.
  static std::vector<std::string> deep_links_in(const std::vector<std::string>& args);

 private:
  void register_commands();
  bool record(const std::string& line);

  Platform& platform_;
  HostOptions options_;
  Bridge bridge_;
  HostServices services_;
  std::vector<std::string> current_links_;
  std::map<std::string, std::set<long long>> listeners_;
  std::set<std::string> save_choices_;  // paths the save dialog returned, each good for one save_file
  long long next_listener_ = 1;
};

}  // namespace tarvel::host
