#include "demo/synth.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace brevanta::demo {
namespace {

constexpr double kTau = 2 * std::numbers::pi;

// Equal temperament from A4 = 440 Hz, computed once: the parts ask per sample.
double note_hz(int midi) {
  static const std::array<double, 128> kTable = [] {
    std::array<double, 128> t{};
    for (size_t i = 0; i < t.size(); ++i) t[i] = 440.0 * std::pow(2.0, (static_cast<double>(i) - 69) / 12.0);
    return t;
  }();
  return kTable[static_cast<size_t>(std::clamp(midi, 0, 127))];
}

// Chord roots of a four-bar progression, in semitones above the key's root:
// I V vi IV in major, i VI III VII in minor.
int chord_offset(const Groove& g, int bar) {
  static constexpr std::array<int, 4> kMajor{0, 7, 9, 5};
  static constexpr std::array<int, 4> kMinor{0, 8, 3, 10};
  return (g.minor ? kMinor : kMajor)[static_cast<size_t>(bar % 4)];
}

// The chord's third above its root: minor chords on vi in major and i in minor.
int chord_third(const Groove& g, int bar) {
  const int offset = chord_offset(g, bar);
  if (g.minor) return offset == 0 ? 3 : 4;
  return offset == 9 ? 3 : 4;
}

struct Noise {
  uint32_t state;
  float next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(state) / 2147483648.0f - 1.0f;
  }
};

double saw(double phase) { return 2.0 * (phase - std::floor(phase + 0.5)); }
double triangle(double phase) { return 2.0 * std::abs(saw(phase)) - 1.0; }

// Notes start on a grid of `steps_per_beat`; the envelope decays from each start.
struct Step {
  int index;     // step number from the start
  double since;  // seconds since the step began
  int bar;
  int in_bar;  // step within the bar
};

Step step_at(const Groove& g, double t, int steps_per_beat) {
  const double step_seconds = 60.0 / g.bpm / steps_per_beat;
  const int index = static_cast<int>(t / step_seconds);
  const int per_bar = 4 * steps_per_beat;
  return {index, t - index * step_seconds, index / per_bar, index % per_bar};
}

float backing(const Groove& g, double t) {
  const Step s = step_at(g, t, 1);
  const int root = g.root + 12 + chord_offset(g, s.bar);
  const double swell = std::min(1.0, s.since * 8) * (0.7 + 0.3 * std::cos(kTau * t * 0.5));
  double v = 0;
  for (int interval : {0, chord_third(g, s.bar), 7, 12}) v += std::sin(kTau * note_hz(root + interval) * t);
  return static_cast<float>(0.05 * swell * v);
}

float guitar(const Groove& g, double t) {
  const Step s = step_at(g, t, 2);
  const int root = g.root + 12 + chord_offset(g, s.bar);
  const double env = std::exp(-s.since * 5) * (s.in_bar == 7 ? 0.5 : 1.0);
  double v = saw(note_hz(root) * t) + saw(note_hz(root + 7) * t) + 0.5 * saw(note_hz(root + 12) * t);
  v = std::tanh(2.5 * v);  // a little drive
  return static_cast<float>(0.22 * env * v);
}

float bass(const Groove& g, double t) {
  const Step s = step_at(g, t, 2);
  const int note = g.root + chord_offset(g, s.bar) + (s.in_bar == 6 ? 12 : 0);
  const double env = std::exp(-s.since * 3);
  const double phase = note_hz(note) * t;
  return static_cast<float>(0.28 * env * (0.8 * std::sin(kTau * phase) + 0.2 * triangle(2 * phase)));
}

float drums(const Groove& g, double t, Noise& noise) {
  const Step s = step_at(g, t, 2);
  const float n = noise.next();
  double v = 0;
  if (s.in_bar == 0 || s.in_bar == 4 || (s.in_bar == 5 && g.seed % 2 == 1)) {
    // Kick: a sine falling from 150 Hz.
    const double f = 50 + 100 * std::exp(-s.since * 30);
    v += 0.9 * std::exp(-s.since * 12) * std::sin(kTau * f * s.since);
  }
  if (s.in_bar == 2 || s.in_bar == 6)
    v += 0.6 * std::exp(-s.since * 18) * (0.7 * n + 0.3 * std::sin(kTau * 190 * s.since));
  v += 0.18 * std::exp(-s.since * 60) * n;  // hi-hat on every eighth
  return static_cast<float>(0.28 * std::clamp(v, -1.0, 1.0));
}

float keys(const Groove& g, double t) {
  const Step s = step_at(g, t, 4);
  static constexpr std::array<int, 4> kArpeggio{0, 1, 2, 1};
  const std::array<int, 3> chord{0, chord_third(g, s.bar), 7};
  const int note =
      g.root + 24 + chord_offset(g, s.bar) + chord[static_cast<size_t>(kArpeggio[static_cast<size_t>(s.in_bar % 4)])];
  const double env = std::exp(-s.since * 9);
  return static_cast<float>(0.16 * env * triangle(note_hz(note) * t));
}

float vocals(const Groove& g, double t) {
  const Step s = step_at(g, t, 1);
  // A tune from the chord's tones, chosen by the seed and the beat.
  const std::array<int, 4> tones{0, chord_third(g, s.bar), 7, 12};
  const uint32_t pick = (g.seed * 2654435761u + static_cast<uint32_t>(s.index) * 40503u) >> 13;
  const int note = g.root + 24 + chord_offset(g, s.bar) + tones[pick % 4];
  const double vibrato = 1 + 0.006 * std::sin(kTau * 5.5 * t);
  const double env = std::min(1.0, s.since * 20) * (0.6 + 0.4 * std::exp(-s.since * 2));
  const double phase = note_hz(note) * vibrato * s.since;
  return static_cast<float>(0.14 * env * (std::sin(kTau * phase) + 0.3 * std::sin(2 * kTau * phase)));
}

}  // namespace

std::vector<float> render_part(Part part, const Groove& groove, double seconds, uint32_t rate) {
  const size_t frames = static_cast<size_t>(seconds * rate);
  std::vector<float> out(frames);
  Noise noise{groove.seed * 747796405u + 2891336453u};
  const size_t fade = rate / 20;  // no click at either end
  for (size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    float v = 0;
    switch (part) {
      case Part::Backing:
        v = backing(groove, t);
        break;
      case Part::Guitar:
        v = guitar(groove, t);
        break;
      case Part::Bass:
        v = bass(groove, t);
        break;
      case Part::Drums:
        v = drums(groove, t, noise);
        break;
      case Part::Keys:
        v = keys(groove, t);
        break;
      case Part::Vocals:
        v = vocals(groove, t);
        break;
    }
    const size_t edge = std::min(i, frames - 1 - i);
    if (edge < fade) v *= static_cast<float>(edge) / static_cast<float>(fade);
    out[i] = v;
  }
  return out;
}

}  // namespace brevanta::demo
