// MOGG files and the Ogg Vorbis streams inside them, rendered as preview
// excerpts. Inputs that do not start with the plain layout byte are fed to the
// decoder as a bare Ogg stream, so both layers get explored. Byte 1 of a MOGG
// is never read by the reader; it picks the excerpt's start here.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "mogg/excerpt.hpp"
#include "mogg/preview_files.hpp"
#include "mogg/vorbis_excerpt.hpp"

using namespace brevanta;

namespace {

uint32_t le32(std::string_view b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + static_cast<size_t>(i)]);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const bool mogg = size > 1 && data[0] == 10;
  const auto wav = mogg ? render_mogg_excerpt_wav(bytes, uint64_t{data[1]} * 40) : render_excerpt_wav(bytes, 0);
  if (!wav) return 0;
  // A header, at least one stereo frame, sizes that agree, and never past the cap.
  if (wav->size() < kWavHeaderSize + 4 || wav->size() > kPreviewSizeCap || (wav->size() - kWavHeaderSize) % 4 != 0)
    __builtin_trap();
  if (le32(*wav, 4) != wav->size() - 8 || le32(*wav, 40) != wav->size() - kWavHeaderSize) __builtin_trap();
  const uint32_t rate = le32(*wav, 24);
  if (rate == 0 || le32(*wav, 28) != rate * 4 || (wav->size() - kWavHeaderSize) / 4 > kExcerptSeconds * rate)
    __builtin_trap();
  return 0;
}
