/*
 * Tests the album art lookup, which answers a data URL made from an image's MIME type and its
 * base64 bytes, or nothing. Without an art path it looks for a fixed set of image names in a song
 * folder. With an art path it reads a named member from an .sng archive, or a texture from a
 * package, which it answers as PNG. Each test builds its source on disk with the support builders
 * and compares the result against a URL it assembles itself, so a wrong file or a wrong MIME type
 * both fail.
 */
#include "mogg/album_art.hpp"

#include <gtest/gtest.h>

#include "core/digest.hpp"
#include "support/files.hpp"
#include "support/sng_packer.hpp"
#include "support/stfs_builder.hpp"
#include "support/temp_dir.hpp"
#include "support/texture_builder.hpp"
#include "support/texture_png.hpp"

using namespace brevanta;
namespace fs = std::filesystem;

namespace {

// Builds the expected answer independently: the data URL of the given MIME type over the base64 of
// the raw bytes.
std::string url(std::string_view mime, std::string_view bytes) {
  return "data:" + std::string(mime) + ";base64," + base64(bytes);
}

}  // namespace

// Extension matching ignores case. Only .png and .webp get their own types; every other name,
// including .gif and a name with no extension, falls back to image/jpeg.
TEST(AlbumArt, MimeTypeByName) {
  EXPECT_EQ(image_mime_type("cover.WEBP"), "image/webp");
  EXPECT_EQ(image_mime_type("album.png"), "image/png");
  EXPECT_EQ(image_mime_type("Album.JPG"), "image/jpeg");
  EXPECT_EQ(image_mime_type("art.gif"), "image/jpeg");
  EXPECT_EQ(image_mime_type("art"), "image/jpeg");
}

TEST(AlbumArt, FolderNamesInFixedOrderAndTheFirstReadableOneDecides) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, size_t>> files;  // name and size
    std::optional<std::string> want;                    // the name whose data URL answers
  };
  // Each case writes files of the given size into a fresh folder and expects the data URL of the
  // named file, or nothing. The cap is inclusive: a file of exactly kFolderArtCap is used. An
  // oversized png still ends the search, so a smaller jpg after it is never reached.
  const Case cases[] = {
      {"png before jpg", {{"album.jpg", 10}, {"album.png", 20}}, "album.png"},
      {"webp last", {{"album.webp", 10}, {"album.jpeg", 20}}, "album.jpeg"},
      {"exactly 8 MiB", {{"album.png", kFolderArtCap}}, "album.png"},
      {"a large png hides a small jpg", {{"album.png", kFolderArtCap + 1}, {"album.jpg", 10}}, std::nullopt},
      {"names are exact", {{"album.JPEG", 10}, {"Album.png", 10}}, std::nullopt},
      {"nothing", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    // Fills each file with the character at index 6 of its name, which is the first extension
    // letter for names shaped like album.xxx. Different files therefore hold different bytes, and
    // picking the wrong one shows up.
    for (const auto& [name, size] : c.files) test::write_file(dir / name, std::string(size, name[6]));
    std::optional<std::string> want;
    // The expected URL is built from what was actually written, so the check is on which file was
    // chosen and its MIME type, not on fixed bytes.
    if (c.want) want = url(image_mime_type(*c.want), test::slurp(dir / *c.want));
    EXPECT_EQ(album_art_data_url(dir.path(), std::nullopt), want) << c.what;
  }
  // A folder cannot be read, so the next name is tried.
  test::TempDir dir;
  fs::create_directory(dir / "album.png");
  test::write_file(dir / "album.jpg", "jpg");
  // Unlike the oversized png above, an entry that cannot be read does not stop the search.
  EXPECT_EQ(album_art_data_url(dir.path(), std::nullopt), url("image/jpeg", "jpg"));
  // Without an art path only folders have art.
  EXPECT_EQ(album_art_data_url(dir / "album.jpg", std::nullopt), std::nullopt);
}

// Inside an .sng archive the member is found by name ignoring case, so COVER.webp finds
// cover.webp. The MIME type follows the extension. A missing member or a missing archive answers
// nothing rather than an error.
TEST(AlbumArt, SngMemberByName) {
  test::TempDir dir;
  const test::SngPack pack{{9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6},
                           {},
                           {{"Album.JPG", "jpeg bytes"}, {"cover.webp", "webp bytes"}}};
  test::write_file(dir / "song.sng", test::pack_sng(pack));
  EXPECT_EQ(album_art_data_url(dir / "song.sng", "Album.JPG"), url("image/jpeg", "jpeg bytes"));
  EXPECT_EQ(album_art_data_url(dir / "song.sng", "COVER.webp"), url("image/webp", "webp bytes"));
  EXPECT_EQ(album_art_data_url(dir / "song.sng", "album.png"), std::nullopt);
  EXPECT_EQ(album_art_data_url(dir / "missing.sng", "Album.JPG"), std::nullopt);
}

// The texture repeats one colour block four times, so every decoded pixel must come out opaque
// green. The texture name is matched ignoring case here as well.
TEST(AlbumArt, PackageTextureAsPng) {
  std::string blocks;
  for (int i = 0; i < 4; ++i) blocks += test::colour_block(0x07E0, 0, test::all16(0));  // green
  const std::string texture = test::png_xbox(4, 8, 8, blocks);
  test::TempDir dir;
  test::write_file(dir / "pack_con", fixtures::build_stfs({{.name = "songs.dta", .data = "()"},
                                                           {.name = "song_keep.png_xbox", .data = texture},
                                                           {.name = "bad.png_xbox", .data = texture.substr(0, 40)}}));
  const auto art = album_art_data_url(dir / "pack_con", "SONG_keep.png_xbox");
  ASSERT_TRUE(art);
  const std::string prefix = "data:image/png;base64,";
  ASSERT_TRUE(art->starts_with(prefix));
  // Compare through the encoder's own output: decode the PNG back.
  const auto png = test::decode_png(test::base64_decode(art->substr(prefix.size())));
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width, 8u);
  EXPECT_EQ(png->height, 8u);
  // Each pixel is four RGBA bytes. ASSERT stops at the first mismatch instead of reporting every
  // pixel of the image.
  for (size_t i = 0; i < png->rgba.size(); i += 4)
    ASSERT_EQ((std::array{png->rgba[i], png->rgba[i + 1], png->rgba[i + 2], png->rgba[i + 3]}),
              (std::array<uint8_t, 4>{0, 255, 0, 255}));

  // A truncated texture, a name not in the package, and a file that is not a package all answer
  // nothing.
  EXPECT_EQ(album_art_data_url(dir / "pack_con", "bad.png_xbox"), std::nullopt);
  EXPECT_EQ(album_art_data_url(dir / "pack_con", "missing.png_xbox"), std::nullopt);
  test::write_file(dir / "not_a_package", std::string(2000, 'x'));
  EXPECT_EQ(album_art_data_url(dir / "not_a_package", "song_keep.png_xbox"), std::nullopt);
}
