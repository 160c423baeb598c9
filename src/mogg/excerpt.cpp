/*
 * Builds the parts of a stereo 16-bit WAV excerpt. excerpt_window turns a start time in
 * milliseconds into a frame range of kExcerptSeconds, mix_to_stereo folds interleaved multichannel
 * samples into two channels, and wav_header writes the 44-byte RIFF header that goes in front of
 * the frames.
 */
#include "mogg/excerpt.hpp"

#include <algorithm>

namespace brevanta {
namespace {

int16_t clamp16(int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, -32768, 32767)); }

void put_le(std::string& out, uint32_t v, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

}  // namespace

// The start frame is rounded down: 1500 ms at 44100 gives frame 66150, and the end adds 35 * 44100
// = 1543500 frames.
std::optional<ExcerptWindow> excerpt_window(uint64_t start_ms, uint32_t rate) {
  uint64_t product = 0;
  if (__builtin_mul_overflow(start_ms, uint64_t{rate}, &product)) return std::nullopt;
  // first < 2^64 / 1000, so adding 35 seconds at a 32-bit rate cannot overflow.
  const uint64_t first = product / 1000;
  return ExcerptWindow{first, first + kExcerptSeconds * rate};
}

void mix_to_stereo(std::span<const int16_t> interleaved, int channels, std::span<int16_t> stereo) {
  const size_t width = static_cast<size_t>(channels);
  const size_t frames = interleaved.size() / width;
  const int16_t* in = interleaved.data();
  int16_t* out = stereo.data();
  if (channels == 1) {
    for (size_t f = 0; f < frames; ++f) out[2 * f] = out[2 * f + 1] = in[f];
    return;
  }
  for (size_t f = 0; f < frames; ++f, in += width) {
    int32_t left = 0, right = 0;
    size_t c = 0;
    // Channels are taken in pairs; an odd last channel, such as channel 4 of 5, adds to the left
    // side only.
    for (; c + 1 < width; c += 2) {
      left += in[c];
      right += in[c + 1];
    }
    if (c < width) left += in[c];
    // The sums are kept in 32 bits and clamped only at the end, so two samples of 30000 give
    // 60000, which is stored as 32767.
    out[2 * f] = clamp16(left);
    out[2 * f + 1] = clamp16(right);
  }
}

std::string wav_header(uint32_t rate, uint32_t data_bytes) {
  std::string h;
  h.reserve(kWavHeaderSize);
  h += "RIFF";
  // The RIFF size counts everything after its own field: the 36 remaining header bytes plus the
  // data.
  put_le(h, 36 + data_bytes, 4);
  h += "WAVEfmt ";
  put_le(h, 16, 4);
  put_le(h, 1, 2);  // PCM
  put_le(h, 2, 2);  // channels
  put_le(h, rate, 4);
  // Two channels of two bytes each make 4 bytes per frame, so the byte rate is rate * 4.
  put_le(h, rate * 4, 4);  // bytes per second
  put_le(h, 4, 2);         // bytes per frame
  put_le(h, 16, 2);        // bits per sample
  h += "data";
  put_le(h, data_bytes, 4);
  return h;
}

}  // namespace brevanta
