// The GTK 3 / WebKitGTK backend: window, web view, internal scheme, bridge transport, dialogs,
// opener and the hand-off from later starts. Everything here runs on the GTK main thread.
#include "gtk/backend_gtk.hpp"

#include <gio/gdesktopappinfo.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>

#include "core/app_info.hpp"
#include "core/assets.hpp"
#include "core/content_policy.hpp"
#include "core/desktop_entry.hpp"
#include "core/navigation.hpp"
#include "core/page_scripts.hpp"
#include "core/url.hpp"
#include "gtk/app_icons.hpp"
#include "gtk/webkit_compat.hpp"

namespace tarvel::host {
namespace {

// A file that cannot be opened gives an empty string, because the failed stream yields no
// characters.
std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string executable_path() {
  char buf[PATH_MAX];
  // readlink adds no terminating zero, so the string is built from the returned length. A failure
  // gives an empty path, which callers have to check.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// The _impl overrides act on the desktop for app_, while WebKit's signals arrive in the static on_
// handlers, which recover the object from their data pointer and pass messages, navigations and
// deep links to app_. committed_uri_ joins the two directions, since it decides which origin a
// request is credited to. The signal connections store the object as a plain pointer, so it must
// stay at its address while the loop runs.
class GtkBackend final : public Platform {
 public:
  // The options are copied but the instance is held by reference, so it must outlive the backend.
  // Members are initialised in the order of their declaration at the end of the class, not in the
  // order written here.
  GtkBackend(const GtkHostOptions& options, SingleInstance& instance)
      : options_(options), instance_(instance), app_(*this, options.host), assets_(generated::interface_assets()),
        content_policy_(content_security_policy(built_in_policy(), options.service_origin)) {}

  int run() {
    if (assets_.size() == 0 && !options_.host.dev)
      std::cerr << "[tarvel] this build embeds no interface files (web/dist-desktop was missing when it was built)\n";
    install_app_icons(assets_);
    build_window();
    // A negative descriptor means there is no socket to watch, and the program then runs without
    // the hand-off from later starts.
    if (instance_.listen_fd() >= 0)
      g_unix_fd_add(instance_.listen_fd(), G_IO_IN, &GtkBackend::on_instance, this);
    webkit_web_view_load_uri(view_, options_.host.dev ? kDevUrl : kAppIndexUrl);
    gtk_widget_show_all(window_);
    // Blocks until exit_impl or the window's destruction ends the loop; exit_code_ is therefore
    // read only afterwards.
    gtk_main();
    return exit_code_;
  }

 protected:
  // Worker threads reach the GTK thread this way, since g_idle_add_full may be called from any
  // thread. The function moves to the heap, runs once because the callback returns
  // G_SOURCE_REMOVE, and is deleted by the destroy notify. G_PRIORITY_DEFAULT keeps it from
  // waiting behind redraws, as work at the usual idle priority would.
  void dispatch_impl(std::function<void()> fn) override {
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(fn)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  }

  void eval_impl(const std::string& script) override { compat::evaluate(view_, script.c_str()); }

  // Uses the address of the last committed page, not the view's current one, which can already
  // name a page that is still loading. Before the first commit the text is empty and the origin is
  // "null".
  std::string current_origin_impl() override { return origin_of(committed_uri_); }

  bool open_uri_impl(const std::string& uri) override {
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) return true;
    g_clear_error(&error);  // no browser: the navigation stays cancelled, nothing else happens
    return false;
  }

  // Opens the folder that holds the item: /home/a/x.pdf opens /home/a. A relative path cannot
  // become a file URI, so g_filename_to_uri returns null and the result is false.
  bool reveal_item_impl(const std::string& path) override {
    g_autofree char* dir = g_path_get_dirname(path.c_str());
    g_autofree char* uri = g_filename_to_uri(dir, nullptr, nullptr);
    return uri && open_uri_impl(uri);
  }

  // Returns at once and hands the chosen label to done later. The dialog description is only
  // borrowed for the call, so whatever the response handler needs is copied into Pending.
  void message_dialog_impl(const MessageDialog& d, std::function<void(std::string)> done) override {
    // A number past the end is clamped: 5 with two buttons answers with the second label. A
    // negative number means that real dialogs are shown.
    if (options_.test_dialog_button >= 0 && !d.buttons.empty()) {
      // Test mode: answer as if the user pressed that button, on a later turn of the loop.
      size_t i = std::min(static_cast<size_t>(options_.test_dialog_button), d.buttons.size() - 1);
      return dispatch_impl([done = std::move(done), label = d.buttons[i]] { done(label); });
    }
    GtkMessageType type = d.kind == "error" ? GTK_MESSAGE_ERROR : d.kind == "warning" ? GTK_MESSAGE_WARNING : GTK_MESSAGE_INFO;
    // The message is passed as an argument to "%s", so a percent sign in it is shown as text and
    // not read as a format directive.
    GtkWidget* dialog = gtk_message_dialog_new(GTK_WINDOW(window_), GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                               type, GTK_BUTTONS_NONE, "%s", d.message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), d.title.c_str());
    // Buttons appear in reverse so the first label (the default) sits at the end, where GTK puts OK.
    for (int i = static_cast<int>(d.buttons.size()) - 1; i >= 0; --i)
      gtk_dialog_add_button(GTK_DIALOG(dialog), d.buttons[static_cast<size_t>(i)].c_str(), i);
    // Each button's response id is its index in d.buttons, so 0 makes the first label the one that
    // Enter presses.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), 0);
    // Outlives this method on the heap. The signal connection owns it and deletes it through the
    // closure notify when the dialog's handlers go away.
    struct Pending {
      std::vector<std::string> labels;
      std::function<void(std::string)> done;
    };
    auto* pending = new Pending{d.buttons, std::move(done)};
    g_signal_connect_data(
        dialog, "response",
        G_CALLBACK(+[](GtkDialog* dlg, gint response, gpointer data) {
          auto* p = static_cast<Pending*>(data);
          // Closing the dialog counts as the last button (Cancel, No, or the only OK).
          size_t index = response >= 0 && static_cast<size_t>(response) < p->labels.size() ? static_cast<size_t>(response)
                                                                                            : p->labels.size() - 1;
          // The callback is moved out and cleared before the dialog is destroyed, so it runs once
          // and with the dialog already gone, free to open another. The closure being invoked
          // keeps p alive until this handler returns, which is why labels can still be read after
          // the destroy call.
          auto done = std::move(p->done);
          p->done = nullptr;
          gtk_widget_destroy(GTK_WIDGET(dlg));
          if (done) done(p->labels[index]);
        }),
        pending, [](gpointer data, GClosure*) { delete static_cast<Pending*>(data); }, GConnectFlags(0));
    gtk_widget_show(dialog);
  }

  // done receives nullopt when the user cancels and the list of chosen paths when the user
  // accepts; in both cases it runs after this method has returned.
  void file_dialog_impl(const FileDialog& d, std::function<void(std::optional<std::vector<std::string>>)> done) override {
    if (options_.test_dialog_button >= 0) {
      // Test mode: button 0 accepts the suggested absolute path, any other cancels.
      std::optional<std::vector<std::string>> paths;
      if (options_.test_dialog_button == 0 && !d.default_path.empty() && d.default_path[0] == '/')
        paths = std::vector<std::string>{d.default_path};
      return dispatch_impl([done = std::move(done), paths] { done(paths); });
    }
    GtkFileChooserAction action = d.save ? GTK_FILE_CHOOSER_ACTION_SAVE
                                 : d.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                               : GTK_FILE_CHOOSER_ACTION_OPEN;
    // A native chooser is not a widget and no container owns it, so the reference made here lasts
    // until the response handler releases it. The null title and button labels leave the wording
    // to GTK.
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(d.title.empty() ? nullptr : d.title.c_str(),
                                                                GTK_WINDOW(window_), action, nullptr, nullptr);
    GtkFileChooser* fc = GTK_FILE_CHOOSER(chooser);
    gtk_file_chooser_set_select_multiple(fc, d.multiple);
    if (d.save) gtk_file_chooser_set_do_overwrite_confirmation(fc, TRUE);
    if (!d.default_path.empty()) {
      if (d.default_path[0] == '/') {
        // An absolute path is split: /home/a/x.eml starts in /home/a and, when saving, suggests
        // x.eml. A relative one is only a suggested name, so it has no effect when opening.
        g_autofree char* dir = g_path_get_dirname(d.default_path.c_str());
        g_autofree char* base = g_path_get_basename(d.default_path.c_str());
        gtk_file_chooser_set_current_folder(fc, dir);
        if (d.save) gtk_file_chooser_set_current_name(fc, base);
      } else if (d.save) {
        gtk_file_chooser_set_current_name(fc, d.default_path.c_str());
      }
    }
    for (const FileFilter& f : d.filters) {
      GtkFileFilter* filter = gtk_file_filter_new();
      gtk_file_filter_set_name(filter, f.name.c_str());
      // Extensions are expected without a dot: pdf becomes the pattern *.pdf.
      for (const auto& ext : f.extensions) gtk_file_filter_add_pattern(filter, ("*." + ext).c_str());
      gtk_file_chooser_add_filter(fc, filter);
    }
    // The C callback can carry only one pointer, so the function goes to the heap. The response
    // handler takes it into a unique_ptr, which frees it after the single answer.
    auto* cb = new std::function<void(std::optional<std::vector<std::string>>)>(std::move(done));
    g_signal_connect(chooser, "response", G_CALLBACK(+[](GtkNativeDialog* native, gint response, gpointer data) {
                       std::unique_ptr<std::function<void(std::optional<std::vector<std::string>>)>> cb(
                           static_cast<std::function<void(std::optional<std::vector<std::string>>)>*>(data));
                       std::optional<std::vector<std::string>> paths;
                       if (response == GTK_RESPONSE_ACCEPT) {
                         // Makes the optional hold a list even before any name is added, so
                         // accepting stays distinct from cancelling.
                         paths.emplace();
                         GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(native));
                         for (GSList* l = files; l; l = l->next) paths->emplace_back(static_cast<char*>(l->data));
                         g_slist_free_full(files, g_free);
                       }
                       g_object_unref(native);
                       (*cb)(std::move(paths));
                     }),
                     cb);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  }

  bool show_file_window_impl(FileWindow w) override {
    // One state serves the scheme, policy and load callbacks of this window. It is owned by the
    // window's destroy connection below, not by any of the callbacks that use it.
    auto* state = new FileWindowState{std::move(w), options_.test_dialog_button >= 0};
    // Its own passing context: none of the interface's storage, cookies or scheme, no scripts,
    // nothing fetched beyond the file itself.
    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    compat::enable_sandbox(context);
    // Registered on this context alone, so the interface's own view has no handler for the scheme.
    webkit_web_context_register_uri_scheme(context, kFileScheme, &GtkBackend::on_file_request, state, nullptr);
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_javascript(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    auto* view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, nullptr));
    // The view took its own references when it was created, so the ones made here are given back.
    g_object_unref(settings);
    g_object_unref(context);
    state->view = view;

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    state->window = window;
    gtk_window_set_title(GTK_WINDOW(window), state->file.title.empty() ? kProductName : state->file.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), 900, 700);
    gtk_window_set_transient_for(GTK_WINDOW(window), GTK_WINDOW(window_));
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(view, "decide-policy", G_CALLBACK(&GtkBackend::on_file_policy), state);
    g_signal_connect(view, "load-changed", G_CALLBACK(&GtkBackend::on_file_loaded), state);
    // The handler itself does nothing. The connection exists for its closure notify, which deletes
    // the state once the window is destroyed and its handlers are dropped.
    g_signal_connect_data(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) {}), state,
                          [](gpointer data, GClosure*) { delete static_cast<FileWindowState*>(data); },
                          GConnectFlags(0));
    // Loading starts after the handlers are connected, so the policy check and the print step both
    // see this first load.
    webkit_web_view_load_uri(view, kFileUrl);
    gtk_widget_show_all(window);
    return true;
  }

  // gtk_main_quit only asks the loop to end, so the code is stored for run to return once gtk_main
  // comes back.
  void exit_impl(int code) override {
    exit_code_ = code;
    gtk_main_quit();
  }

  void restart_impl() override {
    // execv replaces the process without running destructors, so the single-instance claim has to
    // be given up by hand before it.
    instance_.release();
    // After an update the running file is gone; the installed path holds the new version.
    std::string exe = options_.executable.empty() ? executable_path() : options_.executable;
    std::vector<char*> argv;
    // restart_args supplies the whole argument list, the program name included. It is copied
    // because execv wants writable pointers, and argv points into the copies, so args must not
    // change after the loop.
    std::vector<std::string> args = options_.restart_args;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // execv returns only when it fails. The lines after it are therefore the error path, and this
    // process keeps running without its instance claim.
    execv(exe.c_str(), argv.data());
    std::cerr << "Tarvel: restart failed: " << g_strerror(errno) << "\n";
  }

 private:
  static constexpr const char* kFileScheme = "tarvel-file";
  // on_file_policy compares this with the requested address as whole text, so the trailing slash
  // has to stay as WebKit reports it.
  static constexpr const char* kFileUrl = "tarvel-file://file/";

  // Created by show_file_window_impl for one window. The view and window pointers are borrowed
  // from GTK, and file holds the bytes that on_file_request serves.
  struct FileWindowState {
    FileWindow file;
    bool test_mode = false;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    bool shown = false;
  };

  // Answers any address under the scheme with the same bytes; the path is not looked at.
  // g_bytes_new copies them, so a response still being read does not depend on the state.
  static void on_file_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* state = static_cast<FileWindowState*>(data);
    const auto& bytes = state->file.bytes;
    GBytes* body = g_bytes_new(bytes.data(), bytes.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(bytes.size()));
    webkit_uri_scheme_response_set_content_type(response, state->file.type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", state->file.type.c_str());
    // Holds WebKit to the declared type, so a file labelled as a picture is not displayed as a web
    // page because its content looks like one.
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    // The file's own document may show itself (a picture, a film) and nothing from elsewhere.
    soup_message_headers_append(headers, "Content-Security-Policy",
                                "default-src 'none'; img-src 'self' data:; media-src 'self'; style-src 'unsafe-inline'");
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(body);
  }

  // The file window shows its one file: every other navigation and every new window is refused.
  static gboolean on_file_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer) {
    // Other decisions, such as those about responses, return FALSE and follow WebKit's default.
    // The cast below is valid only for the two types named here.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
      return FALSE;
    auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    const char* uri = webkit_uri_request_get_uri(
        webkit_navigation_action_get_request(webkit_navigation_policy_decision_get_navigation_action(nav)));
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri && std::string(uri) == kFileUrl) return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }

  static void on_file_loaded(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* state = static_cast<FileWindowState*>(data);
    // Printing needs the finished document. The shown flag makes a later finish event on the same
    // view do nothing, so the print dialog opens at most once.
    if (event != WEBKIT_LOAD_FINISHED || state->shown) return;
    state->shown = true;
    if (!state->file.print) return;
    WebKitPrintOperation* print = webkit_print_operation_new(view);
    // Test mode answers dialogs itself: the print dialog is not shown there.
    if (!state->test_mode) webkit_print_operation_run_dialog(print, GTK_WINDOW(state->window));
    g_object_unref(print);
  }

  // Builds from the inside out: context, content manager and settings first, then the view, then
  // the window around it. The context, content manager and website policies can be given to a view
  // only at construction, so the scheme, the scripts and the bridge are set up before the view
  // exists.
  void build_window() {
    // Cookies, storage and cache go to the program's own folders and so survive a restart, unlike
    // those of the ephemeral context used for file windows.
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", options_.data_dir.c_str(), "base-cache-directory", options_.cache_dir.c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    // The page shows outside mail: its process gets no more of this account than it needs.
    compat::enable_sandbox(context);
    webkit_web_context_register_uri_scheme(context, kAppScheme, &GtkBackend::on_scheme_request, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // Without this WebKit would treat the interface as an insecure page and withhold features
    // reserved for secure contexts.
    webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);
    // The interface's own origin may show desktop notifications without asking.
    g_signal_connect(context, "initialize-notification-permissions", G_CALLBACK(&GtkBackend::on_init_notifications), this);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // Connected before the handler is registered, so no early message is lost. The part after the
    // double colon is the handler name and must equal kBridgeHandler, or the messages never reach
    // on_message.
    g_signal_connect(content, "script-message-with-reply-received::tarvel", G_CALLBACK(&GtkBackend::on_message), this);
    // The handler is visible only to scripts of the world named here, so page scripts do not find
    // it on their own window object. A window without its bridge would be useless, so failure ends
    // the start with an exception.
    if (!compat::register_reply_handler(content, kBridgeHandler, kBridgeWorld))
      throw std::runtime_error("the command bridge could not be registered");
    std::vector<std::string> origins{kAppOrigin};
    if (options_.host.dev) origins.emplace_back(kDevOrigin);
    add_script(content, bridge_world_script(), kBridgeWorld);
    add_script(content, page_script(origins, options_.service_origin), nullptr);
    add_script(content, compat::kNotificationPermissionScript, nullptr);

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(settings, options_.host.dev);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    // Notification sounds play without a click first.
    webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
    // Handed to the view at construction; the reference is dropped below once the view holds its
    // own.
    WebKitWebsitePolicies* policies = compat::autoplay_allowed();
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                                         "settings", settings, "website-policies", policies, nullptr));
    g_object_unref(policies);
    g_object_unref(settings);
    g_object_unref(content);
    g_object_unref(context);

    g_signal_connect(view_, "decide-policy", G_CALLBACK(&GtkBackend::on_decide_policy), this);
    g_signal_connect(view_, "notify::title", G_CALLBACK(&GtkBackend::on_title), this);
    g_signal_connect(view_, "script-dialog", G_CALLBACK(&GtkBackend::on_script_dialog), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(&GtkBackend::on_load_changed), this);
    g_signal_connect(view_, "load-failed", G_CALLBACK(&GtkBackend::on_load_failed), this);
    g_signal_connect(view_, "permission-request", G_CALLBACK(&GtkBackend::on_permission_request), this);
    g_signal_connect(view_, "show-notification", G_CALLBACK(&GtkBackend::on_show_notification), this);
    // A view whose web process has ended shows nothing; reloading starts a new process on the same
    // address. The backend itself and the window are not rebuilt.
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(+[](WebKitWebView* v, WebKitWebProcessTerminationReason, gpointer) {
                       std::cerr << "[tarvel] the web process ended; reloading\n";
                       webkit_web_view_reload(v);
                     }),
                     nullptr);

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_set_name(window_, kWindowLabel);
    gtk_window_set_title(GTK_WINDOW(window_), kProductName);
    gtk_window_set_default_size(GTK_WINDOW(window_), kInitialWidth, kInitialHeight);
    gtk_window_set_resizable(GTK_WINDOW(window_), TRUE);
    // Only GDK_HINT_MIN_SIZE is passed, so GTK ignores the fields of the structure that remain
    // zero.
    GdkGeometry geometry{};
    geometry.min_width = kMinWidth;
    geometry.min_height = kMinHeight;
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &geometry, GDK_HINT_MIN_SIZE);
    gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    // Closing the window ends the loop without touching exit_code_, so the program returns 0
    // unless exit_impl has set another value.
    g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) { gtk_main_quit(); }), nullptr);
  }

  // A null world means the page's own script world. Scripts run before the page's own code and in
  // the top frame only, so documents in inner frames do not receive them. The content manager
  // keeps its own reference to the script.
  static void add_script(WebKitUserContentManager* content, const std::string& source, const char* world) {
    WebKitUserScript* script =
        world ? webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, nullptr, nullptr)
              : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }

  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<GtkBackend*>(data);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    std::optional<Asset> asset;
    // parse_url lower-cases the host, so kAppHost has to be lower case to match. Another host
    // under the scheme leaves the asset empty and gets the 404 answer, just like an unknown path.
    if (parse_url(uri).host == kAppHost) asset = self->assets_.load(webkit_uri_scheme_request_get_path(request));
    int status = asset ? 200 : 404;
    std::string body = asset ? std::move(asset->body) : std::string("Not found");
    std::string type = asset ? std::string(asset->content_type) : std::string("text/plain");
    // Copies the body, because WebKit may still read the stream after this function has returned
    // and its strings are gone.
    GBytes* bytes = g_bytes_new(body.data(), body.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.size()));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
    webkit_uri_scheme_response_set_content_type(response, type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // The header set replaces what set_content_type recorded: without its own Content-Type a
    // style sheet arrives typeless and, with nosniff, is dropped.
    soup_message_headers_append(headers, "Content-Type", type.c_str());
    // Sent with the 404 text as well, so no answer under this scheme arrives without the policy.
    soup_message_headers_append(headers, "Content-Security-Policy", self->content_policy_.c_str());
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
  }

  // Passes one bridge message to app_ and returns its answer to the waiting script. A value that
  // is not a string is handed over as empty text, so app_ has a single input type to judge.
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
    auto* self = static_cast<GtkBackend*>(data);
    g_autofree char* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : g_strdup("");
    // The answer may come long after this handler returns, so the reply and the script context are
    // kept alive until then. The lambda gives both references back, so it has to be called exactly
    // once.
    webkit_script_message_reply_ref(reply);
    JSCContext* context = jsc_value_get_context(value);
    g_object_ref(context);
    // The origin is read now, while the sending page is the committed one; by the time the answer
    // is ready another page may have replaced it.
    self->app_.handle_message(self->current_origin(), text, [reply, context](std::string answer) {
      JSCValue* result = jsc_value_new_string(context, answer.c_str());
      webkit_script_message_reply_return_value(reply, result);
      g_object_unref(result);
      g_object_unref(context);
      webkit_script_message_reply_unref(reply);
    });
    // Tells WebKit that the reply is dealt with here, even if it has not been sent yet.
    return TRUE;
  }

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer data) {
    auto* self = static_cast<GtkBackend*>(data);
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
      return FALSE;
    auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    std::string url = uri ? uri : "";
    // A request for a new window has its own rule. Since no handler here creates a second view, a
    // link meant for a new window either leaves the program or goes nowhere unless its verdict is
    // allow.
    NavigationAction verdict = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ? decide_new_window(url)
                                                                                      : decide_navigation(url);
    if (verdict == NavigationAction::allow) return FALSE;
    // The page stays where it is for every verdict other than allow; opening the address elsewhere
    // is an extra step for open_external alone.
    webkit_policy_decision_ignore(decision);
    if (verdict == NavigationAction::open_external) self->app_.open_external(url);
    return TRUE;
  }

  static void on_title(WebKitWebView* view, GParamSpec*, gpointer data) {
    auto* self = static_cast<GtkBackend*>(data);
    const char* title = webkit_web_view_get_title(view);
    // A page without a title, or with an empty one, gets the product name, so the title bar is not
    // left blank.
    gtk_window_set_title(GTK_WINDOW(self->window_), title && *title ? title : kProductName);
  }

  static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
    auto* self = static_cast<GtkBackend*>(data);
    auto type = webkit_script_dialog_get_dialog_type(dialog);
    std::string message = webkit_script_dialog_get_message(dialog);
    if (type == WEBKIT_SCRIPT_DIALOG_ALERT) {
      // An alert returns at once; the notice stays until dismissed.
      // Handled without a ref: the page continues as soon as this returns.
      self->message_dialog_impl({message, kProductName, "info", {"_OK"}}, [](std::string) {});
      return TRUE;
    }
    if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM) {
      // The page's confirm() stays blocked until the dialog is answered.
      webkit_script_dialog_ref(dialog);
      // The label is compared with its mnemonic underscore, exactly as it was passed in. Closing
      // the dialog reports the last label, _Cancel, so confirm() then returns false. The reference
      // taken above is dropped only after the dialog has been closed for the page.
      self->message_dialog_impl({message, kProductName, "warning", {"_OK", "_Cancel"}}, [dialog](std::string label) {
        webkit_script_dialog_confirm_set_confirmed(dialog, label == "_OK");
        webkit_script_dialog_close(dialog);
        webkit_script_dialog_unref(dialog);
      });
      return TRUE;
    }
    // Prompts and questions about leaving the page are left to WebKit's own dialogs.
    return FALSE;
  }

  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<GtkBackend*>(data);
    // Commit is the moment the new document replaces the old one. committed_uri_ is updated before
    // page_changed, so anything app_ asks about the origin from there already refers to the new
    // page.
    if (event == WEBKIT_LOAD_COMMITTED) {
      const char* uri = webkit_web_view_get_uri(view);
      self->committed_uri_ = uri ? uri : "";
      self->app_.page_changed();
    } else if (event == WEBKIT_LOAD_FINISHED && !self->options_.test_script.empty() && !self->test_started_ &&
               self->app_.bridge().origin_allowed(self->current_origin())) {
      // Set before the script starts, so a reload, including one that the script causes, does not
      // run the test again.
      self->test_started_ = true;
      self->run_test_script();
    }
  }

  // Once the interface is shown, a failed navigation keeps it instead of showing an error page.
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
    auto* self = static_cast<GtkBackend*>(data);
    // Before the first commit there is no page to keep, and FALSE lets WebKit show its own error
    // page.
    if (self->committed_uri_.empty()) return FALSE;
    // Navigations that on_decide_policy refuses end in these errors too. They are expected, so
    // they are not logged.
    if (!g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) &&
        !g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))
      std::cerr << "[tarvel] could not open " << uri << ": " << error->message << "\n";
    return TRUE;
  }

  std::vector<std::string> page_origins() const {
    std::vector<std::string> origins{kAppOrigin};
    if (options_.host.dev) origins.emplace_back(kDevOrigin);
    return origins;
  }

  static void on_init_notifications(WebKitWebContext* context, gpointer data) {
    auto* self = static_cast<GtkBackend*>(data);
    GList* allowed = nullptr;
    // WebKit builds an origin from a full address, so a slash is added to each origin text. The
    // null passed below means that no origin is refused in advance.
    for (const auto& origin : self->page_origins())
      allowed = g_list_append(allowed, webkit_security_origin_new_for_uri((origin + "/").c_str()));
    webkit_web_context_initialize_notification_permissions(context, allowed, nullptr);
    // The call above only borrows the list, so the list and its origins are released here.
    g_list_free_full(allowed, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
  }

  // Notifications are granted to the interface's origin; every other request is refused.
  static gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer data) {
    auto* self = static_cast<GtkBackend*>(data);
    // The check uses the committed page's origin, so a page outside the allowed origins is denied
    // even when it asks for notifications.
    if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request) &&
        self->app_.bridge().origin_allowed(self->current_origin()))
      webkit_permission_request_allow(request);
    else
      webkit_permission_request_deny(request);
    return TRUE;
  }

  // Shown through the desktop's notification service under the program's name and icon.
  static gboolean on_show_notification(WebKitWebView*, WebKitNotification* notification, gpointer data) {
    auto* self = static_cast<GtkBackend*>(data);
    std::string title = webkit_notification_get_title(notification) ? webkit_notification_get_title(notification) : "";
    std::string body = webkit_notification_get_body(notification) ? webkit_notification_get_body(notification) : "";
    // In test mode each notification becomes one JSON line appended to the file, and the desktop
    // is not involved.
    if (!self->options_.test_notifications.empty()) {
      std::ofstream(self->options_.test_notifications, std::ios::app)
          << nlohmann::json{{"app", kProductName}, {"icon", self->notification_icon()}, {"title", title}, {"body", body}}.dump()
          << '\n';
      return TRUE;
    }
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    // FALSE hands the notification back to WebKit's default handling when there is no session bus.
    if (!bus) return FALSE;
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    // Lets the notification service connect the message with the desktop entry of that name.
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(kIdentifier));
    // The arguments follow the desktop notification interface: 0 replaces no earlier notification,
    // the null builder is an empty action list, and -1 leaves the display time to the service. The
    // call does not wait for a reply, so a slow service cannot hold up the window.
    g_dbus_connection_call(bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                           "org.freedesktop.Notifications", "Notify",
                           g_variant_new("(susssasa{sv}i)", kProductName, 0u, self->notification_icon().c_str(), title.c_str(),
                                         body.c_str(), nullptr, &hints, -1),
                           nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
    g_object_unref(bus);
    return TRUE;
  }

  // The program's icon, taken from the embedded interface files once.
  std::string notification_icon() {
    if (!icon_path_.empty()) return icon_path_;
    for (const char* name : {"/icon-192.png", "/tarvel-app-icon.png"}) {
      auto asset = assets_.load(name);
      if (!asset) continue;
      // The notification service is another process and cannot read embedded data, so the picture
      // is written to a file and its path is sent.
      std::string path = options_.cache_dir + "/notification-icon.png";
      std::ofstream(path, std::ios::binary) << asset->body;
      icon_path_ = path;
      break;
    }
    // Still empty when neither asset exists; the notification then goes out without an icon and
    // the next one looks again.
    return icon_path_;
  }

  static gboolean on_instance(gint, GIOCondition, gpointer data) {
    auto* self = static_cast<GtkBackend*>(data);
    // The window comes to the front for every hand-off, even one that brings no addresses, so
    // starting the program again shows the running one.
    if (auto urls = self->instance_.receive()) {
      gtk_window_present(GTK_WINDOW(self->window_));
      self->app_.deliver_deep_links(*urls);
    }
    // Keeps the watch in place for the next start; removing it would make this hand-off the last.
    return G_SOURCE_CONTINUE;
  }

  void run_test_script() {
    std::string body = read_text(options_.test_script);
    // The text is run as the body of an async function, so it can use await and its return value
    // becomes the test result. The length -1 means the text ends at its terminating zero.
    webkit_web_view_call_async_javascript_function(
        view_, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
          auto* self = static_cast<GtkBackend*>(data);
          GError* error = nullptr;
          JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
          std::string text;
          if (value) {
            g_autofree char* json = jsc_value_to_json(value, 0);
            // A value with no JSON form, such as undefined, is written as null.
            text = json ? json : "null";
            g_object_unref(value);
          } else {
            // A script that throws still produces a result, an object with an error field, so
            // whoever waits for the result file gets an answer.
            text = nlohmann::json{{"error", error ? error->message : "unknown"}}.dump();
            g_clear_error(&error);
          }
          self->finish_test(std::move(text));
        },
        this);
  }

  void finish_test(std::string result) {
    // The lambda owns copies of the path and the text, because the snapshot callback runs it after
    // finish_test has returned.
    auto write_result = [path = options_.test_result, result = std::move(result)] {
      std::string tmp = path + ".tmp";
      // The temporary stream closes at the end of this statement, so the file is complete before
      // the rename. A reader waiting for the final name never sees half a result.
      std::ofstream(tmp) << result;
      std::rename(tmp.c_str(), path.c_str());
    };
    // With a screenshot requested, the result is written last, so its appearance also means that
    // the screenshot attempt is over. A failed screenshot is logged and does not hold the result
    // back.
    if (options_.test_screenshot.empty()) return write_result();
    struct Shot {
      std::string path;
      std::function<void()> done;
    };
    webkit_web_view_get_snapshot(
        view_, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Shot> shot(static_cast<Shot*>(data));
          GError* error = nullptr;
          cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
          if (surface) {
            cairo_surface_write_to_png(surface, shot->path.c_str());
            cairo_surface_destroy(surface);
          } else {
            std::cerr << "[tarvel] screenshot failed: " << (error ? error->message : "") << "\n";
            g_clear_error(&error);
          }
          shot->done();
        },
        new Shot{options_.test_screenshot, write_result});
  }

  GtkHostOptions options_;
  SingleInstance& instance_;
  HostApp app_;
  AssetTable assets_;
  // Both widgets belong to GTK: the toolkit holds the toplevel window, and the window holds the
  // view. These are plain pointers set by build_window and are not released here.
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  // Written only on commit and empty until the first one; on_load_failed relies on that to tell
  // whether a page is showing.
  std::string committed_uri_;
  std::string icon_path_;
  std::string content_policy_;
  bool test_started_ = false;
  int exit_code_ = 0;
};

}  // namespace

void register_url_scheme() {
  std::string exe = executable_path();
  if (exe.empty()) return;
  g_autofree char* dir = g_build_filename(g_get_user_data_dir(), "applications", nullptr);
  g_autofree char* file = g_build_filename(dir, kDesktopFileName, nullptr);
  std::string text = desktop_entry_text(exe);
  GError* error = nullptr;
  if (g_mkdir_with_parents(dir, 0700) != 0 || !g_file_set_contents(file, text.c_str(), -1, &error)) {
    // When the folder could not be made, no GError exists and errno gives the reason; otherwise
    // the GError does.
    std::cerr << "[tarvel] could not register tarvel:// (" << (error ? error->message : g_strerror(errno)) << ")\n";
    g_clear_error(&error);
    return;
  }
  GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(file);
  if (!info) return;
  // The error pointer is still null here, as GLib requires, because the failing branch above has
  // returned.
  if (!g_app_info_set_as_default_for_type(G_APP_INFO(info), "x-scheme-handler/tarvel", &error)) {
    std::cerr << "[tarvel] could not make Tarvel the tarvel:// handler (" << error->message << ")\n";
    g_clear_error(&error);
  }
  g_object_unref(info);
}

// Blocks until the window closes or an exit is requested. The backend lives on this stack frame,
// which keeps it at one address for the callbacks while the loop runs. GTK must be initialised
// before the call.
int run_gtk_host(const GtkHostOptions& options, SingleInstance& instance) {
  GtkBackend backend(options, instance);
  return backend.run();
}

}  // namespace tarvel::host
