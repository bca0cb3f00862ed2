#pragma once
#include <string>
#include <vector>

#include "core/host_app.hpp"
#include "posix/single_instance.hpp"

namespace tarvel::host {

struct GtkHostOptions {
  HostOptions host;
  std::string data_dir;   // web view storage (local storage, IndexedDB)
  std::string cache_dir;
  std::string service_origin;  // the only other origin the interface may connect to
  std::vector<std::string> restart_args;  // argv for a restart (flags only, no addresses)
  std::string executable;                 // what a restart runs: the installed executable
  // Test mode: after the first load, run this async function body in the page, save a
  // screenshot, then write the JSON result.
  std::string test_script;
  std::string test_result;
  std::string test_screenshot;
  int test_dialog_button = -1;  // >= 0: message dialogs answer with that button at once
  std::string test_notifications;  // when set, desktop notifications are appended here instead
};

// Writes the desktop entry for tarvel:// and makes it the default handler; errors are ignored.
void register_url_scheme();

// Opens the window and runs the event loop; returns the process exit code.
int run_gtk_host(const GtkHostOptions& options, SingleInstance& instance);

}  // namespace tarvel::host
