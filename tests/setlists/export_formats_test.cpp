/*
 * Tests the byte output of clone_hero_setlist and yarg_playlist, and the format of random_uuid.
 * song() builds a Song with only its MD5, SHA-1 and format set, so only those fields can affect
 * the output.
 */
#include "setlists/export_formats.hpp"

#include <gtest/gtest.h>

#include <regex>

using namespace brevanta;

namespace {

Song song(std::string hash, std::string sha1, ChartFormat format = ChartFormat::Chart) {
  Song s;
  s.hash = std::move(hash);
  s.hashSha1 = std::move(sha1);
  s.format = format;
  return s;
}

const std::string kMd5 = "abcdef0123456789abcdef0123456789";
const std::string kSha1 = "0123456789abcdef0123456789abcdef01234567";

std::string entry(const std::string& upper_md5) {
  // One song's record as expected in the setlist: a leading byte, the 32 upper-case hex
  // characters, and two trailing bytes, 35 bytes in all.
  return std::string("\x20", 1) + upper_md5 + std::string("\x64\x00", 2);
}

}  // namespace

TEST(CloneHeroSetlist, WritesUpperCaseHashesOfPlayableSongsOnly) {
  const std::string header_one("\xEA\xEC\x33\x01\x01\x00\x00\x00", 8);
  const std::string header_none("\xEA\xEC\x33\x01\x00\x00\x00\x00", 8);
  const std::string upper = "ABCDEF0123456789ABCDEF0123456789";
  struct Case {
    const char* what;
    std::vector<Song> songs;
    std::string bytes;
  };
  // Only songs whose MD5 has exactly 32 characters and whose format is not Con are written,
  // upper-cased. Any other song leaves an 8-byte header with a count of zero.
  const Case cases[] = {
      // Package songs carry an MD5 too, but Clone Hero cannot play packages.
      {"folder song and package song",
       {song(kMd5, ""), song("00112233445566778899aabbccddeeff", "", ChartFormat::Con)},
       header_one + entry(upper)},
      {"no hashed song", {song("", ""), song("abc", "")}, header_none},
      {"31 and 33 characters", {song(kMd5.substr(1), ""), song(kMd5 + "0", "")}, header_none},
      {"empty setlist", {}, header_none},
  };
  for (const auto& c : cases) {
    const std::string bytes = clone_hero_setlist(c.songs);
    EXPECT_EQ(bytes, c.bytes) << c.what;
    // Size is 8 + 35 × count. Reading only the low count byte holds here because every case has
    // fewer than 256 songs.
    EXPECT_EQ(bytes.size(), 8 + 35 * static_cast<size_t>(static_cast<unsigned char>(bytes[4]))) << c.what;
  }
}

TEST(CloneHeroSetlist, CountIsLittleEndian) {
  const std::vector<Song> songs(300, song(kMd5, ""));
  const std::string bytes = clone_hero_setlist(songs);
  ASSERT_EQ(bytes.size(), 8u + 35u * 300u);
  // 300 = 0x012C, stored low byte first: 0x2C, 0x01, then two zero bytes. The whole file is 8 + 35
  // × 300 = 10508 bytes.
  EXPECT_EQ(bytes.substr(4, 4), std::string("\x2C\x01\x00\x00", 4));
}

TEST(YargPlaylist, IsByteExact) {
  const std::vector<Song> songs{song(kMd5, kSha1), song(kMd5, ""), song("", kSha1.substr(1)),
                                song("", "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", ChartFormat::Sng)};
  // Keys come in a fixed order with two-space indentation, and the name is JSON-escaped. Only
  // SHA-1 values of exactly 40 characters are listed, upper-cased, so the song without a SHA-1 and
  // the one with 39 characters are skipped, while the Sng song is kept.
  EXPECT_EQ(yarg_playlist("Road \"Trip\"", "0f8fad5b-d9cb-469f-a165-70867728950e", songs),
            "{\n"
            "  \"Author\": \"Brevanta\",\n"
            "  \"Ephemeral\": false,\n"
            "  \"Id\": \"0f8fad5b-d9cb-469f-a165-70867728950e\",\n"
            "  \"Name\": \"Road \\\"Trip\\\"\",\n"
            "  \"SongHashes\": [\n"
            "    \"0123456789ABCDEF0123456789ABCDEF01234567\",\n"
            "    \"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF\"\n"
            "  ]\n"
            "}");
}

TEST(YargPlaylist, PackageSongsOnlyGiveAnEmptyList) {
  const std::vector<Song> songs{song(kMd5, "", ChartFormat::Con)};
  // A Con song is left out even though it has an MD5, and the empty array is written as [].
  EXPECT_NE(yarg_playlist("P", "id", songs).find("\"SongHashes\": []"), std::string::npos);
}

TEST(YargPlaylist, IdsAreFreshVersion4Uuids) {
  // Lower-case hex, a version digit of 4 and a variant digit of 8, 9, a or b.
  const std::regex v4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  const std::string a = random_uuid(), b = random_uuid();
  EXPECT_TRUE(std::regex_match(a, v4)) << a;
  EXPECT_TRUE(std::regex_match(b, v4)) << b;
  EXPECT_NE(a, b);
}
