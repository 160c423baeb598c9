/*
 * Tests the steps that cut a short stereo preview from multitrack audio. These are: folding any
 * channel count down to two 16-bit channels, choosing the sample window from a start time, writing
 * a WAV header, and finding the Ogg stream inside a mogg container. Each test feeds hand-built
 * input and checks exact output values.
 */
#include "mogg/excerpt.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "mogg/mogg_file.hpp"

using namespace brevanta;

// Even-indexed channels sum into left and odd-indexed into right, then each sum saturates to the
// int16 range instead of wrapping.
TEST(ExcerptMix, SixChannelsFoldEvenLeftOddRightWithClipping) {
  // Three frames of six channels: quiet, loud enough to clip either way, mixed.
  const std::vector<int16_t> in = {
      1,      10,    100,   1000,  -7, 5,      //
      20000,  -100,  15000, 20000, 1,  20000,  //
      -30000, 32767, -3000, 1,     -1, -32768,
  };
  // The output holds two samples per frame, so three frames need six.
  std::vector<int16_t> out(6);
  mix_to_stereo(in, 6, out);
  const std::vector<int16_t> want = {
      1 + 100 - 7, 10 + 1000 + 5,      // plain sums
      32767,       32767,              // 35001 and 39900 clip high
      -32768,      32767 + 1 - 32768,  // -33001 clips low; right sums to 0
  };
  EXPECT_EQ(out, want);
}

// A single channel is copied to both sides. With three channels, channels 0 and 2 go left: 1 + 3 =
// 4, and 30000 + 30000 clips to 32767. Channel 1 alone goes right.
TEST(ExcerptMix, OddAndSingleChannelCounts) {
  std::vector<int16_t> out(4);
  mix_to_stereo(std::vector<int16_t>{-5, 7}, 1, out);
  EXPECT_EQ(out, (std::vector<int16_t>{-5, -5, 7, 7}));
  // Three channels: the third joins the left side.
  mix_to_stereo(std::vector<int16_t>{1, 2, 3, 30000, 0, 30000}, 3, out);
  EXPECT_EQ(out, (std::vector<int16_t>{4, 2, 32767, 0}));
}

// The first sample is start_ms * rate / 1000, so 1500 * 44100 / 1000 = 66150, and the window spans
// 35 seconds of samples. The division truncates, so 1 ms at 999 Hz starts at 0. A start whose
// product with the rate exceeds 64 bits answers nothing. The largest rate with a start that still
// fits gives a full span.
TEST(ExcerptWindow, ThirtyFiveSecondsFromTheStart) {
  const auto w = excerpt_window(1500, 44100);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->first, 66150u);
  EXPECT_EQ(w->end, 66150u + 35 * 44100);
  EXPECT_EQ(excerpt_window(1, 999)->first, 0u);  // truncated
  EXPECT_FALSE(excerpt_window(std::numeric_limits<uint64_t>::max() / 1000, 44100));
  const auto late = excerpt_window(std::numeric_limits<uint64_t>::max() / 0xFFFFFFFF, 0xFFFFFFFF);
  ASSERT_TRUE(late);
  EXPECT_EQ(late->end - late->first, 35 * uint64_t{0xFFFFFFFF});
}

// Fields are little-endian, so u32 assembles bytes from the highest address down. For 400 data
// bytes the RIFF size is 400 + 36 = 436. The byte rate is 44100 * 2 channels * 2 bytes = 176400,
// and the block align is 4.
TEST(ExcerptWav, HeaderLayout) {
  const std::string h = wav_header(44100, 400);
  ASSERT_EQ(h.size(), kWavHeaderSize);
  const auto u32 = [&](size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(h[at + i]);
    return v;
  };
  const auto u16 = [&](size_t at) { return u32(at) & 0xFFFF; };
  EXPECT_EQ(h.substr(0, 4), "RIFF");
  EXPECT_EQ(u32(4), 436u);
  EXPECT_EQ(h.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(u32(16), 16u);
  EXPECT_EQ(u16(20), 1u);
  EXPECT_EQ(u16(22), 2u);
  EXPECT_EQ(u32(24), 44100u);
  EXPECT_EQ(u32(28), 176400u);
  EXPECT_EQ(u16(32), 4u);
  EXPECT_EQ(u16(34), 16u);
  EXPECT_EQ(h.substr(36, 4), "data");
  EXPECT_EQ(u32(40), 400u);
}

// A mogg here is a layout byte padded to four bytes, followed by a little-endian 32-bit offset
// from the start of the file. Only layout 10 is read, and the answer is every byte from that
// offset on.
TEST(MoggFile, PlainLayoutOnly) {
  const auto mogg = [](char layout, uint32_t offset, std::string_view rest) {
    std::string m{layout, 0, 0, 0};
    for (int i = 0; i < 4; ++i) m.push_back(static_cast<char>(offset >> (8 * i)));
    return m + std::string(rest);
  };
  EXPECT_EQ(mogg_ogg_stream(mogg(10, 12, "....OggS")), "OggS");
  EXPECT_EQ(mogg_ogg_stream(mogg(10, 8, "")), "");           // offset at the end: an empty stream
  EXPECT_FALSE(mogg_ogg_stream(mogg(10, 9, "")));            // offset past the end
  EXPECT_FALSE(mogg_ogg_stream(mogg(10, 0xFFFFFFFF, "x")));  // far past the end
  EXPECT_FALSE(mogg_ogg_stream(mogg(11, 8, "OggS")));        // encrypted layouts
  // A file shorter than the 8-byte header answers nothing.
  EXPECT_FALSE(mogg_ogg_stream(mogg(10, 7, "").substr(0, 7)));
}
