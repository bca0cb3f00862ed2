/*
 * Checks a JSON list of tones and renders it as a WAV file in memory. The ranges enforced by
 * tones_from matter to render_wav, which divides by the frequency and duration and sizes its
 * buffer from start and duration. The tones are added up in one buffer of doubles, which is then
 * clipped and written as 16-bit samples.
 */
#include "core/sound.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tarvel::host {
namespace {

constexpr size_t kMaxTones = 8;
// The oscillator runs on briefly after the envelope's end, as the interface's browser player does.
constexpr double kTail = 0.02;

double wave_at(const std::string& wave, double phase) {  // phase in cycles, [0, 1)
  if (wave == "sine") return std::sin(2 * std::numbers::pi * phase);
  if (wave == "square") return phase < 0.5 ? 1.0 : -1.0;
  if (wave == "sawtooth") return 2 * phase - 1;
  // Phase 0 gives -1, 0.25 gives 0 and 0.5 gives 1.
  return 1 - 4 * std::abs(phase - 0.5);  // triangle
}

// Linear rise to the peak, then an exponential fall to 0.001 at the tone's end.
double envelope(const Tone& t, double at) {
  if (at < t.attack) return t.peak * at / t.attack;
  // A peak this low is held, since the curve below would rise towards 0.001 or, at peak 0, divide
  // by zero.
  if (t.peak <= 0.001) return t.peak;
  // Also covers an attack as long as the tone, where the divisor below would be zero.
  if (at >= t.duration) return 0.001;
  return t.peak * std::pow(0.001 / t.peak, (at - t.attack) / (t.duration - t.attack));
}

// A missing optional key leaves `out` as it was, so the caller's default stands.
bool number_in(const nlohmann::json& o, const char* key, double lo, double hi, double& out, bool required = true) {
  auto it = o.find(key);
  if (it == o.end()) return !required;
  if (!it->is_number()) return false;
  out = it->get<double>();
  return std::isfinite(out) && out >= lo && out <= hi;
}

// Lowest byte first, as WAV requires: 16 in four bytes is 10 00 00 00.
void put_le(std::string& s, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
}

}  // namespace

std::variant<std::vector<Tone>, std::string> tones_from(const nlohmann::json& tones) {
  if (!tones.is_array() || tones.empty() || tones.size() > kMaxTones)
    return std::string("tones must be a list of 1 to 8 tones");
  std::vector<Tone> out;
  for (size_t i = 0; i < tones.size(); ++i) {
    const auto& t = tones[i];
    std::string bad = "invalid tone " + std::to_string(i + 1);
    if (!t.is_object() || !t.contains("wave") || !t["wave"].is_string()) return bad + ": wave";
    Tone tone;
    tone.wave = t["wave"].get<std::string>();
    if (tone.wave != "sine" && tone.wave != "triangle" && tone.wave != "square" && tone.wave != "sawtooth")
      return bad + ": wave";
    if (!number_in(t, "from", 20, 20000, tone.from)) return bad + ": from";
    // Set before the optional read, so a tone without "to" holds its pitch instead of gliding to
    // the struct's 440.
    tone.to = tone.from;
    if (!number_in(t, "to", 20, 20000, tone.to, false)) return bad + ": to";
    if (!number_in(t, "start", 0, 5, tone.start, false)) return bad + ": start";
    if (!number_in(t, "duration", 0.04, 5, tone.duration)) return bad + ": duration";
    if (!number_in(t, "peak", 0, 1, tone.peak)) return bad + ": peak";
    // The upper bound is the tone's own duration, so duration must be read first.
    if (!number_in(t, "attack", 0, tone.duration, tone.attack, false)) return bad + ": attack";
    out.push_back(std::move(tone));
  }
  return out;
}

std::string render_wav(const std::vector<Tone>& tones, int rate) {
  double length = 0;
  for (const Tone& t : tones) length = std::max(length, t.start + t.duration + kTail);
  // Within the limits of tones_from the longest cue is 5 + 5 + 0.02 s, about 442,000 samples at
  // 44100 Hz.
  std::vector<double> mix(static_cast<size_t>(std::ceil(length * rate)), 0.0);
  for (const Tone& t : tones) {
    double phase = 0;
    auto first = static_cast<size_t>(t.start * rate);
    auto count = static_cast<size_t>((t.duration + kTail) * rate);
    for (size_t n = 0; n < count && first + n < mix.size(); ++n) {
      double at = static_cast<double>(n) / rate;
      double glide = std::min(at / t.duration, 1.0);
      double freq = t.from * std::pow(t.to / t.from, glide);
      mix[first + n] += envelope(t, at) * wave_at(t.wave, phase);
      // The phase is summed sample by sample, because computing it from time and a changing
      // frequency would distort the glide. fmod keeps it in the range wave_at expects.
      phase = std::fmod(phase + freq / rate, 1.0);
    }
  }
  std::string data;
  data.reserve(mix.size() * 2);
  for (double v : mix) {
    // Overlapping tones can add up to more than 1; clamping first keeps the result within 16 bits.
    auto s = static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767));
    put_le(data, static_cast<std::uint16_t>(s), 2);
  }
  std::string wav = "RIFF";
  // Counts what follows this field: 4 for "WAVE", 24 for the format chunk, 8 for the data chunk's
  // head, then the samples.
  put_le(wav, static_cast<std::uint32_t>(36 + data.size()), 4);
  wav += "WAVEfmt ";
  put_le(wav, 16, 4);
  put_le(wav, 1, 2);  // PCM
  put_le(wav, 1, 2);  // mono
  put_le(wav, static_cast<std::uint32_t>(rate), 4);
  put_le(wav, static_cast<std::uint32_t>(rate * 2), 4);
  put_le(wav, 2, 2);
  put_le(wav, 16, 2);
  wav += "data";
  put_le(wav, static_cast<std::uint32_t>(data.size()), 4);
  return wav + data;
}

}  // namespace tarvel::host
