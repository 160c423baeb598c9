#include "mogg/vorbis_excerpt.hpp"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <vector>

#include "mogg/excerpt.hpp"
#include "mogg/mogg_file.hpp"
#include "mogg/preview_files.hpp"

namespace brevanta {
namespace {

// The decoder pulls the stream through read callbacks; without a seek callback
// it treats the stream as unseekable and only ever reads forward.
struct MemoryStream {
  std::string_view data;
  size_t at = 0;
};

size_t read_memory(void* out, size_t size, size_t count, void* source) {
  auto& stream = *static_cast<MemoryStream*>(source);
  if (size == 0) return 0;
  const size_t n = std::min(count, (stream.data.size() - stream.at) / size);
  if (n == 0) return 0;  // also keeps memcpy away from an empty stream's null data
  std::memcpy(out, stream.data.data() + stream.at, n * size);
  stream.at += n * size;
  return n;
}

class VorbisDecoder {
 public:
  explicit VorbisDecoder(std::string_view ogg) : stream_{ogg} {
    const ov_callbacks callbacks{read_memory, nullptr, nullptr, nullptr};
    open_ = ov_open_callbacks(&stream_, &file_, nullptr, 0, callbacks) == 0;
  }
  VorbisDecoder(const VorbisDecoder&) = delete;
  VorbisDecoder& operator=(const VorbisDecoder&) = delete;
  ~VorbisDecoder() {
    if (open_) ov_clear(&file_);
  }

  bool open() const { return open_; }
  // The current link's format; a chained stream may change it between links.
  const vorbis_info* info() { return ov_info(&file_, -1); }

  // Passes over up to `frames` frames without converting them. 0 at the end of
  // the stream or on an error.
  long skip(uint64_t frames) {
    for (;;) {
      float** pcm = nullptr;
      int link = 0;
      const int want = static_cast<int>(std::min<uint64_t>(frames, 1 << 20));
      const long got = ov_read_float(&file_, &pcm, want, &link);
      if (got != OV_HOLE) return std::max(got, 0L);
    }
  }

  // Up to `frames` interleaved 16-bit frames in host byte order into `out`; the
  // number of frames read, 0 at the end of the stream or on an error.
  long read(uint64_t frames, std::vector<int16_t>& out, int& channels) {
    for (;;) {
      const vorbis_info* before = info();
      if (!before || before->channels < 1) return 0;
      out.resize(static_cast<size_t>(std::min<uint64_t>(frames, kChunkFrames)) * static_cast<size_t>(before->channels));
      int link = 0;
      const long bytes = ov_read(&file_, reinterpret_cast<char*>(out.data()), static_cast<int>(out.size() * 2),
                                 std::endian::native == std::endian::big, 2, 1, &link);
      if (bytes == OV_HOLE) continue;
      // The returned frames belong to the link current after the call.
      const vorbis_info* after = info();
      if (bytes <= 0 || !after || after->channels < 1) return 0;
      channels = after->channels;
      return bytes / (2 * channels);
    }
  }

 private:
  static constexpr uint64_t kChunkFrames = 4096;
  MemoryStream stream_;
  OggVorbis_File file_{};
  bool open_ = false;
};

void append_le16(std::string& out, std::span<const int16_t> samples) {
  const size_t at = out.size();
  out.resize(at + samples.size() * 2);
  char* p = out.data() + at;
  for (const int16_t s : samples) {
    const auto u = static_cast<uint16_t>(s);
    *p++ = static_cast<char>(u & 0xFF);
    *p++ = static_cast<char>(u >> 8);
  }
}

}  // namespace

std::optional<std::string> render_excerpt_wav(std::string_view ogg, uint64_t start_ms) {
  VorbisDecoder decoder(ogg);
  if (!decoder.open()) return std::nullopt;
  const vorbis_info* info = decoder.info();
  // The header stores the byte rate in 32 bits.
  if (!info || info->rate < 1 || static_cast<unsigned long>(info->rate) > std::numeric_limits<uint32_t>::max() / 4)
    return std::nullopt;
  const auto rate = static_cast<uint32_t>(info->rate);
  const auto window = excerpt_window(start_ms, rate);
  if (!window) return std::nullopt;

  uint64_t frame = 0;
  while (frame < window->first) {
    const long got = decoder.skip(window->first - frame);
    if (got == 0) return std::nullopt;
    frame += static_cast<uint64_t>(got);
  }

  // Grown as frames arrive: the stream's rate alone cannot be trusted to size it.
  std::string wav(kWavHeaderSize, '\0');
  wav.reserve(static_cast<size_t>(std::min<uint64_t>(kWavHeaderSize + (window->end - window->first) * 4, 8 << 20)));
  std::vector<int16_t> samples, stereo;
  int channels = 1;
  while (frame < window->end) {
    const long got = decoder.read(window->end - frame, samples, channels);
    if (got == 0) break;
    // A link with fewer channels can return more frames than were asked for.
    const auto frames = static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(got), window->end - frame));
    if (wav.size() + frames * 4 > kPreviewSizeCap) return std::nullopt;
    stereo.resize(frames * 2);
    mix_to_stereo(std::span(samples).first(frames * static_cast<size_t>(channels)), channels, stereo);
    append_le16(wav, stereo);
    frame += frames;
  }
  if (wav.size() == kWavHeaderSize) return std::nullopt;
  const std::string header = wav_header(rate, static_cast<uint32_t>(wav.size() - kWavHeaderSize));
  std::copy(header.begin(), header.end(), wav.begin());
  return wav;
}

std::optional<std::string> render_mogg_excerpt_wav(std::string_view mogg, uint64_t start_ms) {
  const auto ogg = mogg_ogg_stream(mogg);
  if (!ogg) return std::nullopt;
  return render_excerpt_wav(*ogg, start_ms);
}

}  // namespace brevanta
