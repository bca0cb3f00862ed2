/*
 * Plays a sound cue from WAV bytes in memory by writing them to a file and handing its path to
 * libcanberra. The context is created on the first play and kept until destruction, and the mutex
 * is held for the whole call, so setup and file writing never overlap.
 */
#include "linux/event_sound.hpp"

#include <canberra.h>
#include <glib.h>

#include <functional>

#include "core/app_info.hpp"

namespace tarvel::host {

EventSoundPlayer::~EventSoundPlayer() {
  if (context_) ca_context_destroy(context_);
}

std::optional<std::string> EventSoundPlayer::play(const std::string& wav) {
  std::lock_guard lock(mutex_);
  auto failed = [](int code) { return std::string("no sound could be played: ") + ca_strerror(code); };
  if (!context_) {
    // The pointer goes back to null on failure, so the next cue tries to create the context again.
    if (int rc = ca_context_create(&context_); rc != CA_SUCCESS) {
      context_ = nullptr;
      return failed(rc);
    }
    ca_context_change_props(context_, CA_PROP_APPLICATION_NAME, kProductName, CA_PROP_APPLICATION_ID, kIdentifier,
                            CA_PROP_APPLICATION_ICON_NAME, kIdentifier, nullptr);
  }
  // Each cue is a file named after its content, written once.
  std::string path = folder_ + "/cue-" + std::to_string(std::hash<std::string>{}(wav)) + ".wav";
  if (!g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) {
    GError* error = nullptr;
    if (g_mkdir_with_parents(folder_.c_str(), 0700) != 0 ||
        !g_file_set_contents(path.c_str(), wav.data(), static_cast<gssize>(wav.size()), &error)) {
      // A failed folder creation leaves `error` null, and the reason then comes from errno.
      std::string why = error ? error->message : g_strerror(errno);
      g_clear_error(&error);
      return "no sound could be played: " + why;
    }
  }
  // Playback runs in the background: success means the cue was accepted, not that it has finished.
  int rc = ca_context_play(context_, 0, CA_PROP_MEDIA_FILENAME, path.c_str(), CA_PROP_MEDIA_ROLE, "event",
                           CA_PROP_CANBERRA_CACHE_CONTROL, "volatile", nullptr);
  if (rc != CA_SUCCESS) return failed(rc);
  return std::nullopt;
}

}  // namespace tarvel::host
