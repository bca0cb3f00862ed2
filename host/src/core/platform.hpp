#pragma once
// The seam between the portable host and one platform's window, web view and dialogs.
// Callers use the public operations; a backend implements the protected *_impl functions.
#include <functional>
#include <nlohmann/json.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvel::host {

struct MessageDialog {
  std::string message;
  std::string title;
  std::string kind;                  // "info", "warning" or "error"
  std::vector<std::string> buttons;  // labels, the first is the default; the last answers a close
};

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;
};

struct FileDialog {
  bool save = false;
  bool directory = false;
  bool multiple = false;
  std::string title;
  std::string default_path;
  std::vector<FileFilter> filters;
};

// Bytes shown in a window of their own: no scripts, nothing fetched, no storage of the interface.
struct FileWindow {
  std::string title;
  std::string type;  // the file's content type
  std::vector<std::uint8_t> bytes;
  bool print = false;  // open the print dialog once it is shown
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Runs `fn` on the UI thread; safe to call from any thread.
  void dispatch(std::function<void()> fn) { dispatch_impl(std::move(fn)); }
  // Runs script in the page of the window (UI thread only).
  void eval(const std::string& script) { eval_impl(script); }
  // Origin of the document the window shows now.
  std::string current_origin() { return current_origin_impl(); }
  // Hands an address to the system's default handler; false when that failed.
  bool open_uri(const std::string& uri) { return open_uri_impl(uri); }
  bool reveal_item(const std::string& path) { return reveal_item_impl(path); }
  void message_dialog(const MessageDialog& d, std::function<void(std::string)> done) {
    message_dialog_impl(d, std::move(done));
  }
  // Answers the chosen paths, or nullopt when cancelled.
  void file_dialog(const FileDialog& d, std::function<void(std::optional<std::vector<std::string>>)> done) {
    file_dialog_impl(d, std::move(done));
  }
  // Shows the file in a new window (UI thread only); false when no window could be made.
  bool show_file_window(FileWindow w) { return show_file_window_impl(std::move(w)); }
  void exit_process(int code) { exit_impl(code); }
  void restart_process() { restart_impl(); }

 protected:
  virtual void dispatch_impl(std::function<void()> fn) = 0;
  virtual void eval_impl(const std::string& script) = 0;
  virtual std::string current_origin_impl() = 0;
  virtual bool open_uri_impl(const std::string& uri) = 0;
  virtual bool reveal_item_impl(const std::string& path) = 0;
  virtual void message_dialog_impl(const MessageDialog& d, std::function<void(std::string)> done) = 0;
  virtual void file_dialog_impl(const FileDialog& d,
                                std::function<void(std::optional<std::vector<std::string>>)> done) = 0;
  virtual bool show_file_window_impl(FileWindow w) = 0;
  virtual void exit_impl(int code) = 0;
  virtual void restart_impl() = 0;
};

}  // namespace tarvel::host
