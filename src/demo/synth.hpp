#pragma once
// A few seconds of generated band music, one instrument at a time, so that a
// song's stems play together as one piece.
#include <cstdint>
#include <vector>

namespace brevanta::demo {

enum class Part { Backing, Guitar, Bass, Drums, Keys, Vocals };

struct Groove {
  double bpm = 120;
  int root = 45;  // MIDI note of the key's root (45 is A2)
  bool minor = false;
  uint32_t seed = 1;  // varies the drum noise and the melody
};

inline constexpr uint32_t kDemoRate = 22050;

// Mono samples in -1 to 1; every part stays below 0.3 so that several of
// them summed without scaling do not clip.
std::vector<float> render_part(Part part, const Groove& groove, double seconds, uint32_t rate = kDemoRate);

}  // namespace brevanta::demo
