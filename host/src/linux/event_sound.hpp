#pragma once
// Sound cues through the desktop's event-sound library (libcanberra).
#include <mutex>
#include <string>

#include "core/sound.hpp"

struct ca_context;

namespace tarvel::host {

class EventSoundPlayer final : public SoundPlayer {
 public:
  explicit EventSoundPlayer(std::string folder) : folder_(std::move(folder)) {}
  ~EventSoundPlayer() override;
  std::optional<std::string> play(const std::string& wav) override;

 private:
  std::mutex mutex_;  // one context, used by one thread at a time
  std::string folder_;  // where the rendered cues are written
  ca_context* context_ = nullptr;
};

}  // namespace tarvel::host
