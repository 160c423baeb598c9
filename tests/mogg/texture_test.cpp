/*
 * Checks DXT block decoding and the conversion of png_xbox textures to PNG. decode_dxt expands 4×4
 * blocks into rows of RGBA pixels. Each block holds 8 bytes of colour (two 5-6-5 endpoints and
 * 2-bit indices), and DXT5 puts an 8-byte alpha block in front. Blocks that overhang the image are
 * clipped. decode_texture checks the header's bits per pixel, its size and the data length before
 * decoding, and texture_to_png encodes the result. Most inputs are built in memory; two real album
 * covers check byte order on real data.
 */
#include "mogg/texture.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "mogg/png_encode.hpp"
#include "support/files.hpp"
#include "support/shared_fixtures.hpp"
#include "support/texture_builder.hpp"
#include "support/texture_png.hpp"

using namespace brevanta;
using test::all16;
using test::alpha_block;
using test::colour_block;
using test::rgb565;

namespace {

using Pixel = std::array<uint8_t, 4>;

// Pixels are packed row by row at 4 bytes each, so (x, y) starts at (y × width + x) × 4. y is
// widened to size_t first, so large images do not overflow 32-bit arithmetic.
Pixel at(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t x, uint32_t y) {
  const size_t i = (size_t{y} * width + x) * 4;
  return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

// In 5-6-5, 0xF800 sets all five red bits and 0x001F all five blue bits.
constexpr uint16_t kRed = 0xF800, kBlue = 0x001F;
// Each row runs through indices 0 to 3, so every palette entry shows up in every row.
const std::array<uint8_t, 16> kRamp = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3};

}  // namespace

TEST(Dxt, Dxt1PalettesByColourOrder) {
  struct Case {
    const char* what;
    uint16_t c0, c1;
    std::array<Pixel, 4> palette;
  };
  // With c0 > c1, entries 2 and 3 are (2·c0 + c1)/3 and (c0 + 2·c1)/3, so 255·2/3 = 170 and 255/3
  // = 85. With c0 ≤ c1, entry 2 is the average, 255/2 rounded down to 127, and entry 3 is
  // transparent black.
  const Case cases[] = {
      {"c0 > c1: four colours, thirds",
       kRed,
       kBlue,
       {{{255, 0, 0, 255}, {0, 0, 255, 255}, {170, 0, 85, 255}, {85, 0, 170, 255}}}},
      {"c0 < c1: half-way colour and transparent black",
       kBlue,
       kRed,
       {{{0, 0, 255, 255}, {255, 0, 0, 255}, {127, 0, 127, 255}, {0, 0, 0, 0}}}},
      // 5-6-5 expansion repeats the top bits: 16 -> 132, 32 -> 130, 1 -> 8.
      {"c0 == c1 counts as c0 <= c1",
       rgb565(16, 32, 1),
       rgb565(16, 32, 1),
       {{{132, 130, 8, 255}, {132, 130, 8, 255}, {132, 130, 8, 255}, {0, 0, 0, 0}}}},
  };
  for (const Case& c : cases) {
    const auto rgba = decode_dxt(colour_block(c.c0, c.c1, kRamp), 4, 4, DxtFormat::Dxt1);
    ASSERT_TRUE(rgba) << c.what;
    // Pixel i sits at column i % 4 and row i / 4, and its expected colour is palette[kRamp[i]].
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(at(*rgba, 4, i % 4, i / 4), c.palette[kRamp[i]]) << c.what << " " << i;
  }
}

TEST(Dxt, Dxt5AlphaCodesAndFourColourPalette) {
  // Each of the eight alpha codes appears twice.
  const std::array<uint8_t, 16> codes = {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7};
  struct Case {
    uint8_t a0, a1;
    std::array<uint8_t, 8> alpha;
  };
  // Codes 2 to 7 weight the two ends. For example, code 2 with 200 and 100 is (6·200 + 100)/7 =
  // 185.7, truncated to 185. Code 2 with 50 and 250 is (4·50 + 250)/5 = 90.
  const Case cases[] = {
      // a0 > a1: six steps in sevenths.
      {200, 100, {200, 100, 185, 171, 157, 142, 128, 114}},
      // a0 <= a1: four steps in fifths whose weights add up to one, then 0 and 255.
      {50, 250, {50, 250, 90, 130, 170, 210, 0, 255}},
      // Equal ends stay put (weights over six fifths would pass 255 here).
      {255, 255, {255, 255, 255, 255, 255, 255, 0, 255}},
  };
  for (const Case& c : cases) {
    // c0 < c1 would be three-colour mode in DXT1; DXT5 always has four colours.
    const std::string block = alpha_block(c.a0, c.a1, codes) + colour_block(kBlue, kRed, all16(3));
    const auto rgba = decode_dxt(block, 4, 4, DxtFormat::Dxt5);
    ASSERT_TRUE(rgba);
    for (uint32_t i = 0; i < 16; ++i) {
      const Pixel p = at(*rgba, 4, i % 4, i / 4);
      EXPECT_EQ(p[3], c.alpha[codes[i]]) << int(c.a0) << "/" << int(c.a1) << " code " << int(codes[i]);
      // Index 3 with c0 blue and c1 red is (c0 + 2·c1)/3, giving red 170 and blue 85. Alpha is
      // zeroed here, so only the colour is compared.
      EXPECT_EQ((Pixel{p[0], p[1], p[2], 0}), (Pixel{170, 0, 85, 0}));
    }
  }
}

TEST(Dxt, EdgeBlocksAreClippedAndBlocksRunRowByRow) {
  // 6 x 5 pixels: two block columns, two block rows, each block one colour.
  const uint16_t colours[4] = {kRed, kBlue, rgb565(0, 63, 0), rgb565(31, 63, 31)};
  std::string blocks;
  // Each block has c1 = 0 and every index 0, so c0 > c1 and the whole block is an opaque c0. The
  // blocks are written as block row 0 (red, blue) and then block row 1 (green, white).
  for (uint16_t c : colours) blocks += colour_block(c, 0, all16(0));
  const auto rgba = decode_dxt(blocks, 6, 5, DxtFormat::Dxt1);
  ASSERT_TRUE(rgba);
  // The output is exactly 6 × 5 pixels: the overhanging columns and rows of the edge blocks are
  // dropped, not kept as padding.
  ASSERT_EQ(rgba->size(), 6u * 5 * 4);
  EXPECT_EQ(at(*rgba, 6, 3, 3), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(at(*rgba, 6, 4, 0), (Pixel{0, 0, 255, 255}));
  EXPECT_EQ(at(*rgba, 6, 5, 3), (Pixel{0, 0, 255, 255}));
  EXPECT_EQ(at(*rgba, 6, 0, 4), (Pixel{0, 255, 0, 255}));
  EXPECT_EQ(at(*rgba, 6, 5, 4), (Pixel{255, 255, 255, 255}));
  // Four 8-byte blocks need 32 bytes, so 31 bytes are refused.
  EXPECT_FALSE(decode_dxt(blocks.substr(0, 31), 6, 5, DxtFormat::Dxt1));
}

TEST(Texture, HeaderAndDataChecks) {
  const std::string block5 = alpha_block(255, 255, all16(0)) + colour_block(kRed, kBlue, all16(0));
  std::string full;
  // 256 × 256 pixels make 64 × 64 blocks of 16 bytes each, which is 8 bits per pixel.
  for (int i = 0; i < 64 * 64; ++i) full += block5;  // 256 x 256 DXT5: 65536 bytes
  ASSERT_EQ(full.size(), 65536u);

  const auto ok = decode_texture(test::png_xbox(8, 256, 256, full));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->width, 256u);
  // Index 0 selects c0, red, and the alpha ends are both 255, so the far corner is opaque red.
  EXPECT_EQ(at(ok->rgba, 256, 255, 255), (Pixel{255, 0, 0, 255}));

  struct Case {
    const char* what;
    std::string file;
  };
  // Height 4097 is refused on size alone. The 4096 × 4096 case is refused because it would need 16
  // MiB at one byte per pixel while only 64 KiB follow.
  const Case refused[] = {
      {"last block one byte short", test::png_xbox(8, 256, 256, std::string_view(full).substr(0, 65535))},
      {"32 bits per pixel", test::png_xbox(32, 256, 256, full)},
      {"width 0", test::png_xbox(8, 0, 256, full)},
      {"height 4097", test::png_xbox(8, 256, 4097, full)},
      {"4096 x 4096 claimed over 64 KiB", test::png_xbox(8, 4096, 4096, full)},
      {"shorter than the header", test::png_xbox(8, 256, 256, "").substr(0, 31)},
  };
  for (const Case& c : refused) {
    EXPECT_FALSE(decode_texture(c.file)) << c.what;
    // texture_to_png refuses each of the same inputs.
    EXPECT_FALSE(texture_to_png(c.file)) << c.what;
  }
  // Bytes past the last block (mipmaps in real files) are ignored.
  EXPECT_TRUE(decode_texture(test::png_xbox(8, 256, 256, full + "mip")));
}

TEST(Texture, PngCarriesTheDecodedPixelsAndNoExtraChunks) {
  // 6 x 6 DXT1 with transparency, so every channel of the round trip matters.
  std::string blocks;
  // Blocks alternate between c0 < c1 and c0 > c1, so three-colour mode with transparency and
  // four-colour mode both appear in one 6 × 6 image, with clipped edges.
  blocks += colour_block(kBlue, kRed, kRamp);
  blocks += colour_block(kRed, kBlue, kRamp);
  blocks += colour_block(rgb565(16, 32, 1), rgb565(3, 60, 20), kRamp);
  blocks += colour_block(rgb565(3, 60, 20), rgb565(16, 32, 1), kRamp);
  const std::string file = test::png_xbox(4, 6, 6, blocks);
  const auto pixels = decode_texture(file);
  ASSERT_TRUE(pixels);
  // Pixel (3, 0) has index 3 in a c0 < c1 block, so it is transparent black.
  EXPECT_EQ(at(pixels->rgba, 6, 3, 0), (Pixel{0, 0, 0, 0}));

  const auto png = texture_to_png(file);
  ASSERT_TRUE(png);
  // Only the three required chunks are written.
  EXPECT_EQ(test::png_chunk_names(*png), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  const auto back = test::decode_png(*png);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, 6u);
  EXPECT_EQ(back->height, 6u);
  EXPECT_EQ(back->bit_depth, 8);
  EXPECT_EQ(back->color_type, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA);
  EXPECT_EQ(back->rgba, pixels->rgba);

  // 6 × 7 needs 168 bytes of RGBA, but the 6 × 6 image has 144, so encoding fails.
  EXPECT_FALSE(encode_png_rgba(pixels->rgba, 6, 7));  // pixel count does not match the size
}

TEST(Texture, RealRockBandTextures) {
  const std::filesystem::path dir = std::filesystem::path(BREVANTA_SHARED_FIXTURES) / "png_xbox";
  REQUIRE_SHARED_FIXTURE(dir);
  struct Case {
    const char* name;
    uint32_t side;
  };
  for (const Case c : {Case{"creep_keep.png_xbox", 256}, Case{"homey.png_xbox", 512}}) {
    const std::string file = test::slurp(dir / c.name);
    const auto pixels = decode_texture(file);
    ASSERT_TRUE(pixels) << c.name;
    EXPECT_EQ(pixels->width, c.side);
    EXPECT_EQ(pixels->height, c.side);
    // Album covers are opaque: blocks read with the wrong byte order would
    // leave transparent and half-transparent pixels all over the image.
    size_t not_opaque = 0;
    // Starting at 3 and stepping by 4 visits every alpha byte.
    for (size_t i = 3; i < pixels->rgba.size(); i += 4) not_opaque += pixels->rgba[i] != 255;
    EXPECT_EQ(not_opaque, 0u) << c.name;
    const auto png = texture_to_png(file);
    ASSERT_TRUE(png);
    const auto back = test::decode_png(*png);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->rgba, pixels->rgba) << c.name;
  }
}
