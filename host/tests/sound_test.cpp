/*
 * Checks sound at two levels: tones parsed from JSON and rendered to a WAV string whose samples
 * are measured, and the play_sound command sent through HostApp. Recorder takes the place of the
 * sound output and keeps each WAV it is given, so a refused command can be told from a played one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/host_app.hpp"
#include "core/sound.hpp"
#include "fake_platform.hpp"

using namespace tarvel::host;
using tarvel::host::testing::FakePlatform;
using tarvel::host::testing::ReplyBox;

namespace {

// Skips 44 bytes, the size of a plain PCM WAV header, and copies the rest as 16-bit samples. The
// input must hold at least those 44 bytes, or the unsigned subtraction wraps.
std::vector<std::int16_t> samples_of(const std::string& wav) {
  std::vector<std::int16_t> out((wav.size() - 44) / 2);
  std::memcpy(out.data(), wav.data() + 44, out.size() * 2);
  return out;
}

// Returns the loudest sample in the window, with 32767 as 1.0. At 44100 Hz, 0.009 to 0.011 s
// covers samples 396 to 484. Samples widen to int before abs because -32768 has no positive 16-bit
// counterpart.
double peak_between(const std::vector<std::int16_t>& s, double from_s, double to_s, int rate = 44100) {
  int peak = 0;
  for (size_t i = static_cast<size_t>(from_s * rate); i < std::min(s.size(), static_cast<size_t>(to_s * rate)); ++i)
    peak = std::max(peak, std::abs(static_cast<int>(s[i])));
  return peak / 32767.0;
}

class Recorder : public SoundPlayer {
 public:
  std::optional<std::string> play(const std::string& wav) override {
    played.push_back(wav);
    return std::nullopt;
  }
  std::vector<std::string> played;
};

}  // namespace

TEST(Sound, RendersTheEnvelopeAndTiming) {
  // Two tones as the receive cue has them: the second starts 0.14 s later.
  auto tones = std::get<std::vector<Tone>>(tones_from(nlohmann::json::parse(R"([
    {"wave": "sine", "from": 988, "duration": 0.22, "peak": 0.16},
    {"wave": "sine", "from": 784, "start": 0.14, "duration": 0.3, "peak": 0.14}])")));
  std::string wav = render_wav(tones);
  ASSERT_EQ(wav.substr(0, 4), "RIFF");
  ASSERT_EQ(wav.substr(8, 8), "WAVEfmt ");
  auto s = samples_of(wav);
  // The tone that ends last sets the length: 0.14 + 0.3 s, plus a tail of 0.02 s, gives 0.46 s.
  EXPECT_EQ(s.size(), static_cast<size_t>(std::ceil((0.14 + 0.3 + 0.02) * 44100)));
  // The tones name no attack, so this pins the default ramp of 0.01 s. The second tone has not
  // started yet and adds nothing.
  EXPECT_NEAR(peak_between(s, 0.0, 0.005), 0.08, 0.01);    // still rising: half the peak at half the attack
  EXPECT_NEAR(peak_between(s, 0.009, 0.011), 0.16, 0.01);  // the first tone's peak
  EXPECT_LT(peak_between(s, 0.45, 0.46), 0.002);           // faded out at the end
}

TEST(Sound, PlaySoundCommand) {
  FakePlatform platform;
  Recorder recorder;
  HostApp app(platform, {.services = {.sounds = &recorder}});
  auto play = [&](const nlohmann::json& tones) {
    ReplyBox box;
    app.handle_message("tarvel-app://app", nlohmann::json{{"id", 1}, {"cmd", "play_sound"}, {"args", {{"tones", tones}}}}.dump(),
                       box.sender());
    return box.wait();
  };
  struct Row {
    const char* tones;
    const char* error;
  };
  // Each row breaks one rule, and the error counts tones from 1. The last row has an attack of 0.5
  // s in a tone of only 0.1 s.
  const Row refused[] = {
      {"[]", "tones must be a list of 1 to 8 tones"},
      {R"({"wave": "sine"})", "tones must be a list of 1 to 8 tones"},
      {R"([{"wave": "noise", "from": 440, "duration": 0.1, "peak": 0.1}])", "invalid tone 1: wave"},
      {R"([{"wave": "sine", "from": 1e9, "duration": 0.1, "peak": 0.1}])", "invalid tone 1: from"},
      {R"([{"wave": "sine", "from": 440, "duration": 3600, "peak": 0.1}])", "invalid tone 1: duration"},
      {R"([{"wave": "sine", "from": 440, "duration": 0.1, "peak": 5}])", "invalid tone 1: peak"},
      {R"([{"wave": "sine", "from": 440, "duration": 0.1, "peak": 0.1, "attack": 0.5}])", "invalid tone 1: attack"},
  };
  for (const Row& r : refused) EXPECT_EQ(play(nlohmann::json::parse(r.tones))["error"], r.error) << r.tones;
  // Nothing may reach the player for a refused list, so the checks have to run before play.
  EXPECT_TRUE(recorder.played.empty());
  auto ok = play(nlohmann::json::parse(R"([{"wave": "triangle", "from": 880, "duration": 0.1, "peak": 0.14}])"));
  EXPECT_EQ(ok["ok"], true) << ok;
  ASSERT_EQ(recorder.played.size(), 1u);

  // Without a sound service even a valid tone must get an error reply rather than silence.
  HostApp silent(platform, {});
  ReplyBox box;
  silent.handle_message("tarvel-app://app",
                        R"({"id":1,"cmd":"play_sound","args":{"tones":[{"wave":"sine","from":440,"duration":0.1,"peak":0.1}]}})",
                        box.sender());
  EXPECT_EQ(box.wait()["error"], "no sound could be played: this system has no sound output");
}
