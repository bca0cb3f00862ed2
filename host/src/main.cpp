// Tarvel desktop host: one window showing the embedded interface.
//   tarvel [--dev] [--data-dir DIR] [tarvel://...]
// Test hooks (environment): TARVEL_HOST_TEST_OPENER=<file> records opened addresses instead of
// launching them; TARVEL_HOST_TEST_SCRIPT / _RESULT / _SCREENSHOT run a script after boot;
// TARVEL_HOST_TEST_DIALOG_BUTTON=<n> answers message dialogs with button n (file dialogs: 0 accepts
// the suggested absolute path, others cancel);
// TARVEL_HOST_TEST_NOTIFICATIONS=<file> records desktop notifications instead of showing them.
// Settings (environment, over the build's values): TARVEL_SERVICE_ORIGIN, TARVEL_UPDATE_PUBKEY,
// TARVEL_INSTALL_DIR (the folder whose `tarvel` an update replaces; default: this executable).
#include <glib.h>
#include <unistd.h>
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <climits>
#include <string>
#include <vector>

#include "core/app_info.hpp"
#include "core/arguments.hpp"
#include "gtk/backend_gtk.hpp"
#include "linux/event_sound.hpp"
#include "linux/secret_store.hpp"

namespace {

using namespace tarvel::host;

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

[[noreturn]] void fatal(const std::string& message) {
  std::cerr << "Tarvel could not start: " << message << "\n";
  std::exit(1);
}

std::string running_executable() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

std::string setting(const char* name, const char* built_in) {
  auto v = env(name);
  return v.empty() ? built_in : v;
}

bool make_private_dir(const std::string& path) { return g_mkdir_with_parents(path.c_str(), 0700) == 0; }

}  // namespace

int main(int argc, char** argv) {
  GtkHostOptions options;
  std::vector<std::string> positional;
  std::string data_dir = env("TARVEL_DATA_DIR");
  options.restart_args.emplace_back(argv[0]);
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--dev") {
      options.host.dev = true;
      options.restart_args.push_back(a);
    } else if (a == "--data-dir" && i + 1 < argc) {
      data_dir = argv[++i];
      options.restart_args.insert(options.restart_args.end(), {"--data-dir", data_dir});
    } else if (a == "--version") {
      std::cout << kProductName << " " << kVersion << "\n";
      return 0;
    } else if (a == "--help" || a == "-h") {
      std::cout << "usage: tarvel [--dev] [--data-dir DIR] [tarvel://...]\n";
      return 0;
    } else if (!a.empty() && a[0] == '-') {
      std::cerr << "tarvel: unknown option " << a << "\nusage: tarvel [--dev] [--data-dir DIR] [tarvel://...]\n";
      return 2;
    } else {
      positional.push_back(a);
    }
  }
  options.host.start_urls = HostApp::deep_links_in(positional);
  hide_deep_links(argc, argv);
  options.host.test_opener_file = env("TARVEL_HOST_TEST_OPENER");
  options.test_script = env("TARVEL_HOST_TEST_SCRIPT");
  options.test_result = env("TARVEL_HOST_TEST_RESULT");
  options.test_screenshot = env("TARVEL_HOST_TEST_SCREENSHOT");
  if (auto b = env("TARVEL_HOST_TEST_DIALOG_BUTTON"); !b.empty()) options.test_dialog_button = std::atoi(b.c_str());
  options.test_notifications = env("TARVEL_HOST_TEST_NOTIFICATIONS");

  std::string service_origin = setting("TARVEL_SERVICE_ORIGIN", TARVEL_SERVICE_ORIGIN_DEFAULT);
  while (!service_origin.empty() && service_origin.back() == '/') service_origin.pop_back();
  std::string install_dir = env("TARVEL_INSTALL_DIR");
  options.executable = install_dir.empty() ? running_executable() : install_dir + "/tarvel";
  static SecretServiceStore secrets;
  options.host.services.updater = {service_origin + "/downloads/latest.json",
                                   setting("TARVEL_UPDATE_PUBKEY", TARVEL_UPDATE_PUBKEY_DEFAULT), kVersion,
                                   options.executable, TARVEL_LOOPBACK_HTTP != 0};
  options.host.services.outside.service_origin = service_origin;
  options.host.services.outside.allow_loopback_http = TARVEL_LOOPBACK_HTTP != 0;
  options.service_origin = service_origin;
  options.host.services.credentials = &secrets;
  if (!options.test_script.empty() && options.test_result.empty()) fatal("TARVEL_HOST_TEST_SCRIPT needs TARVEL_HOST_TEST_RESULT");

  const bool custom_data = !data_dir.empty();
  if (!custom_data) data_dir = std::string(g_get_user_data_dir()) + "/" + kIdentifier;
  options.data_dir = data_dir + "/webview";
  options.cache_dir = custom_data ? data_dir + "/cache" : std::string(g_get_user_cache_dir()) + "/" + kIdentifier;
  if (!make_private_dir(options.data_dir) || !make_private_dir(options.cache_dir))
    fatal("cannot create the data folder " + data_dir + ": " + g_strerror(errno));
  static EventSoundPlayer sounds(options.cache_dir + "/sounds");
  options.host.services.sounds = &sounds;

  // Failures here only affect the browser hand-off of the sign-in; start-up goes on.
  register_url_scheme();

  // A running program takes over this start's addresses; this process then ends.
  std::string runtime = env("XDG_RUNTIME_DIR");
  std::string socket_path = custom_data || runtime.empty() ? data_dir + "/instance.sock"
                                                           : runtime + "/" + kIdentifier + ".sock";
  SingleInstance instance;
  switch (instance.acquire(socket_path, options.host.start_urls)) {
    case SingleInstance::Role::forwarded:
      return 0;
    case SingleInstance::Role::unavailable:
      std::cerr << "[tarvel] single-instance socket unavailable at " << socket_path << "; running on its own\n";
      break;
    case SingleInstance::Role::primary:
      break;
  }

  // The window's class and application id match the desktop entry, which carries the icon.
  g_set_prgname(kIdentifier);
  if (!gtk_init_check(&argc, &argv)) fatal("no display available (is DISPLAY or WAYLAND_DISPLAY set?)");
  try {
    return run_gtk_host(options, instance);
  } catch (const std::exception& e) {
    fatal(e.what());
  }
}
