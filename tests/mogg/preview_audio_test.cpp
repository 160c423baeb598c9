/*
 * Checks preview_audio, which takes a song folder, an .sng container or a package file plus a
 * start time in milliseconds and returns a Preview holding data URLs and an offset. Folder files
 * and .sng members come back whole, base64-encoded under a MIME type taken from their extension,
 * and the requested start is passed on as offset_ms. For a package, the first .mogg file is cut
 * into a WAV at the requested start, so the offset comes back as 0. Unreadable, damaged or missing
 * inputs give no URLs, and preview_json then prints offsetMs as 0.
 */
#include "mogg/preview_audio.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>

#include "core/digest.hpp"
#include "mogg/vorbis_excerpt.hpp"
#include "support/files.hpp"
#include "support/mogg_vorbis_encoder.hpp"
#include "support/sng_packer.hpp"
#include "support/stfs_builder.hpp"
#include "support/temp_dir.hpp"

using namespace brevanta;
using fixtures::StfsMember;
namespace fs = std::filesystem;

namespace {

// Builds the expected "data:<mime>;base64,<payload>" string, so results are compared as whole
// strings without decoding them.
std::string url(std::string_view mime, std::string_view bytes) {
  return "data:" + std::string(mime) + ";base64," + base64(bytes);
}

// Names in the folder's own listing order, which the answer keeps.
std::vector<std::string> listed(const fs::path& dir) {
  std::vector<std::string> names;
  // The standard leaves directory_iterator order unspecified, so the expected order comes from the
  // same kind of walk instead of being written out by hand.
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  return names;
}

}  // namespace

TEST(PreviewAudio, FolderStemsInListingOrderAtTheRequestedStart) {
  test::TempDir dir;
  test::write_file(dir / "song.ogg", "song bytes");
  test::write_file(dir / "guitar.ogg", "guitar bytes");
  test::write_file(dir / "preview.ogg", "preview bytes");
  test::write_file(dir / "notes.chart", "[Song]");
  std::vector<std::string> want;
  // Only song.ogg and guitar.ogg are expected: stems were found, so preview.ogg is passed over,
  // and notes.chart is not audio. Each payload is the name up to its first dot plus " bytes", so
  // "guitar.ogg" gives "guitar bytes".
  for (const auto& name : listed(dir.path())) {
    if (name == "song.ogg" || name == "guitar.ogg")
      want.push_back(url("audio/ogg", name.substr(0, name.find('.')) + " bytes"));
  }
  // Folder files are sent uncut, so 12345 ms comes back unchanged for the player to seek to.
  const Preview p = preview_audio(dir.path(), 12345);
  EXPECT_EQ(p.urls, want);
  EXPECT_EQ(p.offset_ms, 12345u);
}

TEST(PreviewAudio, FolderFallbacks) {
  struct Case {
    std::vector<std::string> files;
    std::string want;  // the one URL expected
  };
  // Each file holds its own name, so the payload equals the name. preview.mp3 beats intro.ogg,
  // which is not a stem name. A lone .opus file is still picked and maps to audio/ogg. The
  // upper-case FLAC extension still maps to audio/flac, and the image is ignored.
  const Case cases[] = {
      {{"preview.mp3", "intro.ogg"}, url("audio/mpeg", "preview.mp3")},
      {{"backing.opus"}, url("audio/ogg", "backing.opus")},
      {{"Track.FLAC", "cover.jpg"}, url("audio/flac", "Track.FLAC")},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    for (const auto& f : c.files) test::write_file(dir / f, f);
    EXPECT_EQ(preview_audio(dir.path(), 0).urls, std::vector<std::string>{c.want}) << c.files[0];
  }
}

TEST(PreviewAudio, FolderFilesThatCannotBeReadAreLeftOut) {
  test::TempDir dir;
  test::write_file(dir / "song.ogg", "song");
  test::write_file(dir / "bass.ogg", "");                    // empty
  fs::create_directory(dir / "drums.ogg");                   // a folder
  ASSERT_EQ(::mkfifo((dir / "keys.ogg").c_str(), 0600), 0);  // would block a plain open
  fs::create_symlink(dir / "gone.ogg", dir / "vocals.ogg");  // dangling
  // The empty file, the folder, the FIFO and the dangling link are each dropped without the call
  // failing or hanging, so only song.ogg is left.
  EXPECT_EQ(preview_audio(dir.path(), 7).urls, std::vector<std::string>{url("audio/ogg", "song")});

  test::TempDir empty;
  test::write_file(empty / "notes.chart", "[Song]");
  const Preview none = preview_audio(empty.path(), 7);
  EXPECT_TRUE(none.urls.empty());
  // With no URLs, the JSON reports offsetMs 0 even though 7 was asked for.
  EXPECT_EQ(preview_json(none), R"({"urls":[],"offsetMs":0})");
}

TEST(PreviewAudio, SngMembersUnmasked) {
  test::TempDir dir;
  // The pack holds a chart and two audio members with mixed-case names (Song.OGG, and a.SNG for
  // the container), so extensions are matched without regard to case.
  const test::SngPack pack{{7, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
                           {},
                           {{"notes.chart", "[Song]"}, {"Song.OGG", std::string(600, 'S')}, {"guitar.mp3", "gtr"}}};
  test::write_file(dir / "a.SNG", test::pack_sng(pack));
  const Preview p = preview_audio(dir / "a.SNG", 900);
  // The chart member is skipped. The audio members come back in stored order, and their payloads
  // equal the packed bytes, so any masking in the container is undone.
  EXPECT_EQ(p.urls, (std::vector<std::string>{url("audio/ogg", std::string(600, 'S')), url("audio/mpeg", "gtr")}));
  EXPECT_EQ(p.offset_ms, 900u);

  // A member that runs past the end of the file is dropped; the rest still plays.
  test::SngLayout layout;
  std::string damaged = test::pack_sng(pack, &layout);
  // The member's 8-byte length becomes 1 << 20 (1 MiB), far beyond this small file, so reading
  // that member alone would run past the end.
  test::patch_le(damaged, layout.entry_offsets[2] + 1 + 10, 1 << 20, 8);  // guitar.mp3's length
  test::write_file(dir / "b.sng", damaged);
  EXPECT_EQ(preview_audio(dir / "b.sng", 0).urls, std::vector<std::string>{url("audio/ogg", std::string(600, 'S'))});

  test::write_file(dir / "c.sng", "not an sng container at all");
  // Bytes that are not a container, and a path that does not exist, both give an empty list rather
  // than an error.
  EXPECT_TRUE(preview_audio(dir / "c.sng", 0).urls.empty());
  EXPECT_TRUE(preview_audio(dir / "missing.sng", 0).urls.empty());
}

class PackagePreview : public testing::Test {
 protected:
  // Encodes the Vorbis stream once for the whole suite. If the encoder library cannot be loaded,
  // ogg_ stays empty and SetUp skips every test, so *ogg_ is only reached when it holds a value.
  static void SetUpTestSuite() {
    const test::VorbisEncoder encoder;
    // 2 × 44100 interleaved floats make 44100 stereo frames, one second at 44.1 kHz.
    std::vector<float> stereo(2 * 44100);
    for (size_t i = 0; i < stereo.size(); ++i) stereo[i] = 0.4f * std::sin(0.03f * static_cast<float>(i));
    if (encoder.loaded()) ogg_ = encoder.encode(stereo, 2, 44100);
  }
  void SetUp() override {
    if (!ogg_) GTEST_SKIP() << "libvorbisenc could not be loaded";
  }
  // The listing puts a folder named a.mogg before song.MOGG and a non-mogg other.mogg after it.
  // Reading the right stream therefore shows that folders are passed over, that the extension is
  // matched without regard to case, and that the search stops at the first .mogg file.
  static std::string package(std::string mogg) {
    return fixtures::build_stfs({{.name = "songs", .directory = true},
                                 {.name = "songs.dta", .data = "(song (name \"songs/song/song\"))"},
                                 {.name = "a.mogg", .directory = true},
                                 {.name = "song.MOGG", .data = std::move(mogg)},
                                 {.name = "other.mogg", .data = "never read"}});
  }
  static inline std::optional<std::string> ogg_;
};

TEST_F(PackagePreview, FirstMoggRenderedAsWav) {
  test::TempDir dir;
  test::write_file(dir / "song_con", package(test::wrap_mogg(*ogg_)));
  const Preview p = preview_audio(dir / "song_con", 250);
  // The expected WAV comes from the raw Ogg cut at the same 250 ms, so the package path must
  // unwrap the mogg and cut at the same place.
  const auto wav = render_excerpt_wav(*ogg_, 250);
  ASSERT_TRUE(wav);
  ASSERT_EQ(p.urls.size(), 1u);
  EXPECT_EQ(p.urls[0], url("audio/wav", *wav));
  // The cut is already in the WAV, so no further offset is reported.
  EXPECT_EQ(p.offset_ms, 0u);
  // Reads a little-endian 32-bit field from the WAV header.
  const auto u32 = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>((*wav)[at]) | static_cast<uint8_t>((*wav)[at + 1]) << 8 |
                                 static_cast<uint8_t>((*wav)[at + 2]) << 16 |
                                 static_cast<uint8_t>((*wav)[at + 3]) << 24);
  };
  // Byte 24 holds the sample rate and byte 28 the byte rate: 44100 frames × 2 channels × 2 bytes
  // gives 176400.
  EXPECT_EQ(u32(24), 44100u);
  EXPECT_EQ(u32(28), 176400u);
  EXPECT_EQ(wav->size(), 44 + (44100 - 11025) * 4u);  // one second of audio from 250 ms on
}

TEST_F(PackagePreview, NothingToPlay) {
  test::TempDir dir;
  std::string past_end = test::wrap_mogg(*ogg_);
  // Byte 5 lies inside the stored stream offset (bytes 4 to 7), so raising it points the offset
  // past the end of the file.
  past_end[5] = 0x7F;
  struct Case {
    const char* what;
    std::string file;
    uint64_t start_ms = 0;
  };
  const Case cases[] = {
      {"start past the end of the audio", package(test::wrap_mogg(*ogg_)), 5000},
      {"stream offset past the end", package(past_end)},
      {"encrypted layout", package("\x0b" + test::wrap_mogg(*ogg_).substr(1))},
      {"no .mogg file", fixtures::build_stfs({{.name = "songs.dta", .data = "()"}})},
      {"not a package", "RIFF...."},
  };
  for (const Case& c : cases) {
    test::write_file(dir / "p", c.file);
    EXPECT_EQ(preview_json(preview_audio(dir / "p", c.start_ms)), R"({"urls":[],"offsetMs":0})") << c.what;
  }
  EXPECT_TRUE(preview_audio(dir / "missing", 0).urls.empty());
}
