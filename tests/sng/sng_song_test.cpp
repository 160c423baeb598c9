/*
 * Tests read_sng_song, which turns one .sng file on disk into a Song with metadata fields, stems,
 * album art, size, modification time and two hashes. The hashes cover notes.chart if present,
 * otherwise notes.mid, matched regardless of case, and the whole file when no chart member can be
 * read. Files that are not containers, cannot be opened or cannot be read without blocking still
 * give a Song named after the file stem.
 */
#include "sng/sng_song.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/digest.hpp"
#include "support/files.hpp"
#include "support/sng_packer.hpp"
#include "support/temp_dir.hpp"

using namespace brevanta;

namespace {

const std::array<uint8_t, 16> kMask = {0xA5, 0x5A, 0xFF, 0x00, 0x12, 0x34, 0x56, 0x78,
                                       0x9A, 0xBC, 0xDE, 0xF0, 0x0F, 0x1E, 0x2D, 0x3C};

}  // namespace

TEST(SngSong, FieldsFromTheContainer) {
  test::TempDir tmp;
  const test::SngPack pack{kMask,
                           {{"Name", "  Title "},
                            {"ARTIST", "Band"},
                            {"song_length", " 1234 "},
                            {"diff_guitar", "4"},
                            {"diff_drums", "-1"},
                            {"icon", "chorus"}},
                           {{"notes.chart", "[Song]\n{\n}\n"},
                            {"Guitar.OGG", "g"},
                            {"song.opus", "s"},
                            {"song.ogg", "s"},
                            {"lead.ogg", "l"},
                            {"album.png", "p"},
                            {"Album.JPG", "j"},
                            {"cover.jpg", "c"}}};
  const std::string file = test::pack_sng(pack);
  const auto path = tmp / "pack.sng";
  test::write_file(path, file);
  // Fixed access and modification times, so modified can be checked exactly.
  const timespec times[2] = {{1'650'000'000, 0}, {1'650'000'000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

  const Song s = read_sng_song(path, "/lib");
  EXPECT_EQ(s.id, path.string());
  EXPECT_EQ(s.path, path.string());
  EXPECT_EQ(s.source, "/lib");
  EXPECT_EQ(s.format, ChartFormat::Sng);
  EXPECT_TRUE(s.packed);
  // Keys match regardless of case, and name and song_length are trimmed before use.
  EXPECT_EQ(s.name, "Title");
  EXPECT_EQ(s.artist, "Band");
  EXPECT_EQ(s.icon, "chorus");
  EXPECT_EQ(s.songLengthMs, 1234u);
  // Each difficulty is stored under the text after diff_, negative values included.
  EXPECT_EQ(s.difficulties, (std::map<std::string, int32_t>{{"drums", -1}, {"guitar", 4}}));
  // Stems come from audio member names without their extension, lower-cased and listed once:
  // Guitar.OGG gives guitar, the three song files give one song, and lead.ogg gives none.
  EXPECT_EQ(s.stems, (std::vector<std::string>{"guitar", "song"}));
  EXPECT_TRUE(s.hasAlbumArt);
  EXPECT_EQ(s.artPath, "Album.JPG");  // the last art member, name as stored
  EXPECT_EQ(s.sizeBytes, file.size());
  EXPECT_EQ(s.modified, 1'650'000'000u);
  // Both hashes cover the unmasked chart member, not the container.
  EXPECT_EQ(s.hash, md5_hex("[Song]\n{\n}\n"));
  EXPECT_EQ(s.hashSha1, sha1_hex("[Song]\n{\n}\n"));
}

TEST(SngSong, WhichBytesAreHashed) {
  const std::string big_chart(3 * 1024 * 1024 + 77, 'n');  // spans several read pieces
  // notes.chart wins over notes.mid whatever the order, notes.mid counts when alone, notes.midi or
  // no members fall back to the whole file, and an empty chart hashes as empty.
  struct Case {
    std::vector<test::SngPackMember> members;
    std::string hashed;  // "*" for the whole file
  } cases[] = {
      {{{"notes.mid", "MThd"}, {"NOTES.CHART", "chart"}}, "chart"},
      {{{"Notes.Mid", "MThd"}}, "MThd"},
      {{{"notes.midi", "MThd"}}, "*"},
      {{}, "*"},
      {{{"song.ogg", "x"}, {"notes.chart", big_chart}}, big_chart},
      {{{"notes.chart", ""}}, ""},
  };
  test::TempDir tmp;
  for (const auto& c : cases) {
    const std::string file = test::pack_sng({kMask, {{"name", "N"}}, c.members});
    test::write_file(tmp / "s.sng", file);
    const Song s = read_sng_song(tmp / "s.sng", "");
    const std::string& hashed = c.hashed == "*" ? file : c.hashed;
    EXPECT_EQ(s.hash, md5_hex(hashed)) << c.members.size();
    EXPECT_EQ(s.hashSha1, sha1_hex(hashed)) << c.members.size();
  }

  // A chart member beyond the end of the file cannot be extracted: the whole file is hashed.
  test::SngLayout layout;
  std::string file = test::pack_sng({kMask, {}, {{"notes.chart", "chart"}}}, &layout);
  // The chart entry's length is set to 6, one more than the 5 bytes stored, after its 1-byte name
  // length and 11-byte name.
  test::patch_le(file, layout.entry_offsets[0] + 1 + 11, 6, 8);
  test::write_file(tmp / "s.sng", file);
  EXPECT_EQ(read_sng_song(tmp / "s.sng", "").hash, md5_hex(file));
}

// A blank name still decides and leaves the stem, only a missing name lets title through, and only
// the last extension is cut, in any case.
TEST(SngSong, NameFallsBackToTheFileStem) {
  test::TempDir tmp;
  struct Case {
    std::string file_name, bytes, name;
  } cases[] = {
      {"My Song.sng", test::pack_sng({kMask, {{"artist", "A"}}, {}}), "My Song"},
      {"My.Song.SNG", test::pack_sng({kMask, {{"name", " "}, {"title", "T"}}, {}}), "My.Song"},
      {"Named.sng", test::pack_sng({kMask, {{"title", "T"}}, {}}), "T"},
      {"Garbage.sng", "not a container at all", "Garbage"},
  };
  for (const auto& c : cases) {
    test::write_file(tmp / c.file_name, c.bytes);
    const Song s = read_sng_song(tmp / c.file_name, "");
    EXPECT_EQ(s.name, c.name) << c.file_name;
    // Every case, garbage included, still gets a hash.
    EXPECT_EQ(s.hash.empty(), false) << c.file_name;
  }
  const Song garbage = read_sng_song(tmp / "Garbage.sng", "");
  EXPECT_EQ(garbage.hash, md5_hex("not a container at all"));
  EXPECT_TRUE(garbage.stems.empty());
  EXPECT_FALSE(garbage.artPath);
}

TEST(SngSong, UnreadableFileGivesNoHash) {
  test::TempDir tmp;
  const auto fifo = tmp / "Pipe.sng";
  // A FIFO with no writer must not block the reader; the Song keeps the stem as name and sng as
  // format, with an empty hash.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const Song s = read_sng_song(fifo, "");  // must not wait for a writer
  EXPECT_EQ(s.name, "Pipe");
  EXPECT_TRUE(s.hash.empty());
  EXPECT_EQ(s.format, ChartFormat::Sng);

  // A missing file gives the stem name, no hash and a size of zero.
  const Song missing = read_sng_song(tmp / "Gone.sng", "");
  EXPECT_EQ(missing.name, "Gone");
  EXPECT_TRUE(missing.hash.empty());
  EXPECT_EQ(missing.sizeBytes, 0u);
}
