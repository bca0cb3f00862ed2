#pragma once
// The program's short sound cues: tones described by the interface, rendered here to a WAV file
// and played through the desktop's event-sound service (the web view's own media stack can stall).
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tarvel::host {

struct Tone {
  std::string wave;    // "sine", "triangle", "square" or "sawtooth"
  double from = 440;   // Hz at the start; glides exponentially to `to`
  double to = 440;
  double start = 0;     // s after the cue starts
  double duration = 0.1;  // s until the gain has fallen to 0.001
  double peak = 0.1;      // gain reached after `attack` s
  double attack = 0.01;
};

// Reads `tones` of the play_sound command; an error text when they are unusable.
std::variant<std::vector<Tone>, std::string> tones_from(const nlohmann::json& tones);

// Mono 16-bit PCM WAV of the mixed tones.
std::string render_wav(const std::vector<Tone>& tones, int sample_rate = 44100);

// Plays a WAV file's bytes; blocking (worker threads only). An error text when nothing played.
class SoundPlayer {
 public:
  virtual ~SoundPlayer() = default;
  virtual std::optional<std::string> play(const std::string& wav) = 0;
};

}  // namespace tarvel::host
