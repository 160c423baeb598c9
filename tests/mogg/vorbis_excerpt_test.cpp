#include "mogg/vorbis_excerpt.hpp"

#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <numbers>

#include "support/files.hpp"
#include "support/mogg_vorbis_encoder.hpp"
#include "support/shared_fixtures.hpp"
#include "support/temp_dir.hpp"

using namespace brevanta;

namespace {

// Every frame of a stream as the plain decoder gives it, read from a file
// through libvorbisfile's own stdio path.
struct Decoded {
  long rate = 0;
  int channels = 0;
  std::vector<int16_t> samples;  // interleaved
  size_t frames() const { return samples.size() / static_cast<size_t>(channels); }
};

Decoded decode_reference(std::string_view ogg) {
  test::TempDir dir;
  test::write_file(dir / "stream.ogg", ogg);
  OggVorbis_File vf;
  Decoded out;
  if (ov_fopen((dir / "stream.ogg").c_str(), &vf) != 0) return out;
  out.rate = ov_info(&vf, -1)->rate;
  out.channels = ov_info(&vf, -1)->channels;
  std::vector<char> buffer(1 << 16);
  int link = 0;
  for (long n; (n = ov_read(&vf, buffer.data(), static_cast<int>(buffer.size()), 0, 2, 1, &link)) != 0;) {
    if (n < 0) continue;
    const size_t at = out.samples.size();
    out.samples.resize(at + static_cast<size_t>(n) / 2);
    std::memcpy(out.samples.data() + at, buffer.data(), static_cast<size_t>(n));
  }
  ov_clear(&vf);
  return out;
}

// The excerpt's frames written out the long way: frames [first, first + count)
// of the reference, even channels summed left and odd ones right, clamped.
std::string reference_frames(const Decoded& d, size_t first, size_t count) {
  std::string out;
  for (size_t f = first; f < first + count; ++f) {
    long side[2] = {0, 0};
    for (int c = 0; c < d.channels; ++c) side[c % 2] += d.samples[f * static_cast<size_t>(d.channels) + c];
    if (d.channels == 1) side[1] = side[0];
    for (long s : side) {
      const auto v = static_cast<uint16_t>(static_cast<int16_t>(std::clamp(s, -32768L, 32767L)));
      out.push_back(static_cast<char>(v & 0xFF));
      out.push_back(static_cast<char>(v >> 8));
    }
  }
  return out;
}

uint32_t u32_at(std::string_view b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}

std::vector<float> tones(int channels, long rate, double seconds, const std::vector<double>& amplitudes) {
  const auto frames = static_cast<size_t>(seconds * static_cast<double>(rate));
  std::vector<float> out(frames * static_cast<size_t>(channels));
  for (size_t f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c) {
      const double t = static_cast<double>(f) / static_cast<double>(rate);
      // Even channels share one tone so the left side adds up past full scale.
      const double hz = c % 2 == 0 ? 220.0 : 330.0 + 110.0 * c;
      out[f * static_cast<size_t>(channels) + static_cast<size_t>(c)] =
          static_cast<float>(amplitudes[static_cast<size_t>(c)] * std::sin(2 * std::numbers::pi * hz * t));
    }
  return out;
}

// Six channels at 44.1 or 48 kHz select libvorbisenc's 5.1 set-up, which leaks
// a block in the installed version; the leak checker of the sanitizer build
// would fail the run, so the six-channel stream is made at 22.05 kHz.
constexpr long kSixRate = 22050;

class VorbisExcerpt : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    const test::VorbisEncoder encoder;
    if (!encoder.loaded()) return;
    six_ = encoder.encode(tones(6, kSixRate, 1.5, {0.6, 0.1, 0.6, 0.2, 0.6, 0.3}), 6, kSixRate);
    long_mono_ = encoder.encode(tones(1, 8000, 36.0, {0.5}), 1, 8000);
  }
  void SetUp() override {
    if (!six_ || !long_mono_) GTEST_SKIP() << "libvorbisenc could not be loaded";
  }
  // Encoded once for the suite.
  static inline std::optional<std::string> six_;
  static inline std::optional<std::string> long_mono_;
};

}  // namespace

TEST_F(VorbisExcerpt, SixChannelMoggMixesEvenLeftOddRight) {
  const Decoded ref = decode_reference(*six_);
  ASSERT_EQ(ref.channels, 6);
  const auto wav = render_mogg_excerpt_wav(test::wrap_mogg(*six_), 0);
  ASSERT_TRUE(wav);
  EXPECT_EQ(wav->substr(0, 4), "RIFF");
  EXPECT_EQ(u32_at(*wav, 24), 22050u);
  EXPECT_EQ(u32_at(*wav, 28), 88200u);
  EXPECT_EQ(u32_at(*wav, 40), wav->size() - 44);
  EXPECT_EQ(u32_at(*wav, 4), wav->size() - 8);
  const std::string data = wav->substr(44);
  EXPECT_EQ(data.size(), ref.frames() * 4);
  EXPECT_EQ(data, reference_frames(ref, 0, ref.frames()));

  // The loud even channels clip on the left; the quiet odd ones never do.
  size_t clipped_left = 0, clipped_right = 0;
  for (size_t i = 0; i + 1 < data.size(); i += 2) {
    const auto s = static_cast<int16_t>(static_cast<uint8_t>(data[i]) | static_cast<uint8_t>(data[i + 1]) << 8);
    ((i / 2) % 2 == 0 ? clipped_left : clipped_right) += s == 32767 || s == -32768;
  }
  EXPECT_GT(clipped_left, 1000u);
  EXPECT_EQ(clipped_right, 0u);
}

TEST_F(VorbisExcerpt, StartSkipsFramesCountedFromTheStreamStart) {
  const Decoded ref = decode_reference(*six_);
  const auto wav = render_excerpt_wav(*six_, 500);
  ASSERT_TRUE(wav);
  EXPECT_EQ(wav->substr(44), reference_frames(ref, 11025, ref.frames() - 11025));
  // 1499 ms still leaves some frames; past the end there are none.
  EXPECT_TRUE(render_excerpt_wav(*six_, 1499));
  EXPECT_FALSE(render_excerpt_wav(*six_, 1600));
  EXPECT_FALSE(render_excerpt_wav(*six_, 60'000'000));
  EXPECT_FALSE(render_excerpt_wav(*six_, UINT64_MAX));  // start frame beyond 64 bits
}

TEST_F(VorbisExcerpt, ExcerptStopsAfterThirtyFiveSeconds) {
  const Decoded ref = decode_reference(*long_mono_);
  ASSERT_GT(ref.frames(), 35u * 8000);
  const auto full = render_excerpt_wav(*long_mono_, 0);
  ASSERT_TRUE(full);
  EXPECT_EQ(full->substr(44), reference_frames(ref, 0, 35 * 8000));
  // From 2 s on the stream ends first.
  const auto late = render_excerpt_wav(*long_mono_, 2000);
  ASSERT_TRUE(late);
  EXPECT_EQ(late->substr(44), reference_frames(ref, 16000, ref.frames() - 16000));
}

TEST_F(VorbisExcerpt, DamagedStreamsGiveNothingOrWhatCameBeforeTheBreak) {
  const std::string& ogg = *six_;
  EXPECT_FALSE(render_excerpt_wav("", 0));
  EXPECT_FALSE(render_excerpt_wav(ogg.substr(0, 200), 0));  // cut inside the headers
  EXPECT_FALSE(render_excerpt_wav(std::string(5000, 'x'), 0));
  EXPECT_FALSE(render_mogg_excerpt_wav(test::wrap_mogg("", 0), 0));  // empty stream
  std::string past_end = test::wrap_mogg(ogg);
  past_end[6] = 0x7F;  // offset far past the end
  EXPECT_FALSE(render_mogg_excerpt_wav(past_end, 0));

  const auto full = render_excerpt_wav(ogg, 0);
  // The headers take up much of a short stream; three quarters reach well into the audio.
  const auto cut = render_excerpt_wav(ogg.substr(0, ogg.size() * 3 / 4), 0);
  ASSERT_TRUE(full);
  ASSERT_TRUE(cut);
  EXPECT_LT(cut->size(), full->size());
  EXPECT_EQ(full->substr(44, cut->size() - 44), cut->substr(44));

  // Garbage in the middle of the audio is stepped over, never a crash.
  // The encoder writes the identification header on page 0 and the other two on
  // page 1, so audio starts at the third page.
  size_t audio = 0;
  for (int page = 0; page < 3; ++page) audio = ogg.find("OggS", page == 0 ? 0 : audio + 1);
  ASSERT_NE(audio, std::string::npos);
  std::string holed = ogg;
  const size_t hole = audio + (ogg.size() - audio) / 2;
  for (size_t i = hole; i < hole + 500; ++i) holed[i] = static_cast<char>(i * 7);
  const auto patched = render_excerpt_wav(holed, 0);
  ASSERT_TRUE(patched);
  EXPECT_LE(patched->size(), full->size());
}

TEST(VorbisExcerptReal, RealMoggMatchesThePlainDecoder) {
  const std::filesystem::path file = std::filesystem::path(BREVANTA_SHARED_FIXTURES) / "mogg" / "cps.mogg";
  REQUIRE_SHARED_FIXTURE(file);
  const std::string mogg = test::slurp(file);
  const uint32_t offset = u32_at(mogg, 4);
  const Decoded ref = decode_reference(std::string_view(mogg).substr(offset));
  ASSERT_GE(ref.channels, 1);
  const auto wav = render_mogg_excerpt_wav(mogg, 1000);
  ASSERT_TRUE(wav);
  EXPECT_EQ(u32_at(*wav, 24), static_cast<uint32_t>(ref.rate));
  const size_t first = static_cast<size_t>(ref.rate);
  const size_t count = std::min(ref.frames() - first, static_cast<size_t>(35 * ref.rate));
  EXPECT_EQ(wav->substr(44), reference_frames(ref, first, count));
}
