#pragma once
// The preview excerpt of a package song: which frames it spans, how many
// channels fold into stereo, and the WAV header in front of the frames.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace brevanta {

inline constexpr uint64_t kExcerptSeconds = 35;
inline constexpr size_t kWavHeaderSize = 44;

// Frames [first, end) of a stream at `rate` frames per second, counted from the
// start of the stream. Nothing when the start frame does not fit 64 bits.
struct ExcerptWindow {
  uint64_t first = 0;
  uint64_t end = 0;
};
std::optional<ExcerptWindow> excerpt_window(uint64_t start_ms, uint32_t rate);

// Interleaved frames of `channels` (at least 1) samples into interleaved
// stereo: left sums channels 0, 2, 4, ..., right sums 1, 3, 5, ..., each clamped
// to 16 bits and otherwise unscaled; a single channel goes to both sides.
// `stereo` holds two samples per input frame.
void mix_to_stereo(std::span<const int16_t> interleaved, int channels, std::span<int16_t> stereo);

// 16-bit stereo PCM at `rate` with `data_bytes` of frames following.
std::string wav_header(uint32_t rate, uint32_t data_bytes);

}  // namespace brevanta
