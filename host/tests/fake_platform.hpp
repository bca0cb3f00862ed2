/*
 * Stands in for the window system and for the receiver of replies, so host code can run in a plain
 * test process. FakePlatform does its work before each call returns, taking dialog answers from
 * public fields that a test fills in beforehand. Those fields have no lock, so read them once the
 * reply is in.
 */
#pragma once
// A platform without a window: records what the host asked of it.
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "core/platform.hpp"

namespace tarvel::host::testing {

class FakePlatform : public Platform {
 public:
  std::string origin = "tarvel-app://app";
  std::vector<std::string> evals, opened, revealed;
  std::vector<MessageDialog> messages;
  std::string message_answer = "Ok";
  // Left empty, this plays a cancelled dialog.
  std::optional<std::vector<std::string>> file_answer;
  std::vector<FileWindow> file_windows;
  int exit_code = -1;
  bool restarted = false;

 protected:
  // Runs the function at once on the calling thread; there is no event loop to queue it for.
  void dispatch_impl(std::function<void()> fn) override { fn(); }
  void eval_impl(const std::string& script) override { evals.push_back(script); }
  std::string current_origin_impl() override { return origin; }
  bool open_uri_impl(const std::string& uri) override {
    opened.push_back(uri);
    return true;
  }
  bool reveal_item_impl(const std::string& path) override {
    revealed.push_back(path);
    return true;
  }
  void message_dialog_impl(const MessageDialog& d, std::function<void(std::string)> done) override {
    messages.push_back(d);
    done(message_answer);
  }
  void file_dialog_impl(const FileDialog&, std::function<void(std::optional<std::vector<std::string>>)> done) override {
    done(file_answer);
  }
  bool show_file_window_impl(FileWindow w) override {
    file_windows.push_back(std::move(w));
    return true;
  }
  void exit_impl(int code) override { exit_code = code; }
  void restart_impl() override { restarted = true; }
};

// Collects one reply, which may arrive from another thread.
class ReplyBox {
 public:
  // The returned function points back at this box, so the box must still exist when the reply
  // comes.
  std::function<void(std::string)> sender() {
    return [this](std::string text) {
      std::lock_guard lock(mutex_);
      text_ = std::move(text);
      ready_ = true;
      cv_.notify_all();
    };
  }
  // Has no time limit, and `ready_` is not reset, so use a fresh box for each reply.
  nlohmann::json wait() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return ready_; });
    return nlohmann::json::parse(text_);
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool ready_ = false;
  std::string text_;
};

}  // namespace tarvel::host::testing
