/*
 * Tests the text helpers and the song.ini path: trim_text and lower_text on UTF-8,
 * parse_metadata_map turning INI-like text into a map with lower-cased keys, apply_metadata
 * filling a Song, and decode_text choosing an encoding. applied runs apply_metadata on a fresh
 * Song, and from_ini chains decode, parse and apply as a song.ini file is read. The cases fix
 * which key wins, how numbers parse, and that fields already set on a Song are kept.
 */
#include "song/metadata.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/files.hpp"
#include "core/text_decode.hpp"
#include "support/shared_fixtures.hpp"

using namespace brevanta;

namespace {

Song applied(const MetadataMap& map) {
  Song s;
  apply_metadata(map, s);
  return s;
}

Song from_ini(std::string_view bytes) { return applied(parse_metadata_map(decode_text(bytes))); }

}  // namespace

// Only the ends are trimmed: the inner space in a b stays.
TEST(MetadataText, TrimUsesUnicodeWhiteSpace) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {" \t\r\v\fa b\r", "a b"},
      {"\xC2\xA0name\xE3\x80\x80", "name"},        // NBSP, ideographic space
      {"\xC2\x85\xE2\x80\xA8x\xE2\x81\x9F", "x"},  // NEL, line separator, medium math space
      {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},          // zero width space is no white space
      {"\x1Fx", "\x1Fx"},                          // nor are the ASCII separators
      {"  ", ""},
      {"\xC2", "\xC2"},  // a broken sequence is kept, not over-read
  };
  for (const auto& c : cases) EXPECT_EQ(trim_text(c.in), c.out) << c.in;
}

// Lowering can change byte length: the three-byte Kelvin sign becomes the single byte k.
TEST(MetadataText, LowerCasingIsFullUnicode) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"NAME", "name"},
      {"\xC3\x89TOILE", "\xC3\xA9toile"},  // ÉTOILE
      {"\xE2\x84\xAA"
       "EYS.OGG",
       "keys.ogg"},                                                    // Kelvin sign lowers to ASCII k
      {std::string("A\0\xC3\x89", 4), std::string("a\0\xC3\xA9", 4)},  // NUL does not end the text
      {"\xFF"
       "A",
       "\xEF\xBF\xBD"
       "a"},  // invalid bytes repaired first
  };
  for (const auto& c : cases) EXPECT_EQ(lower_text(c.in), c.out) << c.in;
}

// Section headers are ignored and keys from all sections merge, the later duplicate wins, lines
// starting with #, ; or [ after spaces are skipped, only the first = splits, inline # or ; stay in
// the value, and quotes stay.
TEST(MetadataMapParse, LinesSectionsAndComments) {
  struct Case {
    std::string text;
    MetadataMap map;
  } cases[] = {
      {"Name = Foo", {{"name", "Foo"}}},
      {"[song]\nNAME=Foo\r\n[other]\nartist = Bar\r\n", {{"name", "Foo"}, {"artist", "Bar"}}},
      {"name = Foo\nname = Bar", {{"name", "Bar"}}},
      {"# name = x\n ; artist = y\n  [album = z", {}},
      {"artist = A;B # not a comment", {{"artist", "A;B # not a comment"}}},
      {"frets = I'm = eeee", {{"frets", "I'm = eeee"}}},
      {"no equals sign\n = value\n\n", {}},
      {"album =   \ngenre=\"Rock\"", {{"album", ""}, {"genre", "\"Rock\""}}},
      {"\xC3\x89TAT = x", {{"\xC3\xA9tat", "x"}}},
      {"\xC2\xA0name\xC2\xA0=\xC2\xA0"
       "Foo\xC2\xA0",
       {{"name", "Foo"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_metadata_map(c.text), c.map) << c.text;
}

// name is looked up before title and charter before frets; a present but blank first key gives an
// empty field instead of falling through to the next.
TEST(MetadataApply, FirstPresentKeyDecides) {
  struct Case {
    MetadataMap map;
    std::string name, charter;
  } cases[] = {
      {{{"name", "Foo"}, {"title", "Bar"}}, "Foo", ""},
      {{{"title", "Bar"}}, "Bar", ""},
      {{{"name", ""}, {"title", "Bar"}}, "", ""},  // an empty name still decides
      {{{"name", "  "}, {"title", "Bar"}}, "", ""},
      {{{"frets", "F"}}, "", "F"},
      {{{"charter", ""}, {"frets", "F"}}, "", ""},
      {{{"name", " Foo \t"}}, "Foo", ""},  // values are trimmed on use
  };
  for (const auto& c : cases) {
    const Song s = applied(c.map);
    EXPECT_EQ(s.name, c.name);
    EXPECT_EQ(s.charter, c.charter);
  }
  // year is kept as text, so a range stays as written.
  const Song all = applied({{"artist", "A"}, {"album", "B"}, {"genre", "C"}, {"year", "1987-1990"}, {"icon", "x"}});
  EXPECT_EQ(all.artist, "A");
  EXPECT_EQ(all.album, "B");
  EXPECT_EQ(all.genre, "C");
  EXPECT_EQ(all.year, "1987-1990");
  EXPECT_EQ(all.icon, "x");
}

// After trimming, only an optional single plus sign and ASCII digits within 64 bits are accepted;
// anything else, including an overflow by one, gives 0.
TEST(MetadataApply, UnsignedNumbers) {
  struct Case {
    std::string value;
    uint64_t ms;
  } cases[] = {
      {"215000", 215000},
      {"+215000", 215000},
      {" 215000 ", 215000},
      {"215000.5", 0},
      {"-1", 0},
      {"+", 0},
      {"-", 0},
      {"", 0},
      {"1e3", 0},
      {"++5", 0},
      {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", 0},
      {"\xD9\xA1", 0},  // an Arabic-Indic digit is no ASCII digit
  };
  for (const auto& c : cases) {
    EXPECT_EQ(applied({{"song_length", c.value}}).songLengthMs, c.ms) << c.value;
    EXPECT_EQ(applied({{"preview_start", c.value}}).previewStartMs, c.ms) << c.value;
  }
  // The first present key decides even when it does not read as a number.
  EXPECT_EQ(applied({{"length", "5"}, {"song_length", "x"}}).songLengthMs, 0u);
  EXPECT_EQ(applied({{"length", "5"}}).songLengthMs, 5u);
  // song_length is checked before length, and preview_start_time before preview_start, so an
  // unparsable first key gives 0 even though the other holds a valid number.
  EXPECT_EQ(applied({{"preview_start", "7"}, {"preview_start_time", "-1"}}).previewStartMs, 0u);
}

// Any diff_ key becomes an entry under its suffix, even the empty one, if its value is a signed
// 32-bit number with at most one sign; 2147483648, 1.5, --1 and x are dropped, and diff and
// difficulty are ignored.
TEST(MetadataApply, Difficulties) {
  const Song s = applied({{"diff_guitar", "3"},
                          {"diff_bass", "-1"},
                          {"diff_drums", "x"},
                          {"diff_", "2"},
                          {"diff_keys", "+4"},
                          {"diff_vocals", "2147483648"},
                          {"diff_rhythm", "-2147483648"},
                          {"diff_band", "1.5"},
                          {"diff_dance", "--1"},
                          {"diff", "9"},
                          {"difficulty", "9"}});
  const std::map<std::string, int32_t> want = {
      {"", 2}, {"bass", -1}, {"guitar", 3}, {"keys", 4}, {"rhythm", INT32_MIN}};
  EXPECT_EQ(s.difficulties, want);
}

TEST(MetadataApply, NeverOverwritesWhatIsSet) {
  Song s;
  // apply_metadata fills only fields and difficulty keys still unset, so name, length and guitar
  // keep the first values while artist and bass are added by the second call.
  apply_metadata({{"name", "First"}, {"song_length", "10"}, {"diff_guitar", "3"}}, s);
  apply_metadata(
      {{"name", "Second"}, {"artist", "Later"}, {"song_length", "20"}, {"diff_guitar", "5"}, {"diff_bass", "1"}}, s);
  EXPECT_EQ(s.name, "First");
  EXPECT_EQ(s.artist, "Later");
  EXPECT_EQ(s.songLengthMs, 10u);
  EXPECT_EQ(s.difficulties, (std::map<std::string, int32_t>{{"bass", 1}, {"guitar", 3}}));
}

TEST(MetadataApply, EncodingsOfSongIni) {
  const std::string utf8 = "[song]\r\nname = Caf\xC3\xA9\r\nartist = A\r\n";
  std::string utf16 = "\xFF\xFE";
  // Each Latin-1 byte is widened to two bytes after a little-endian byte order mark; the result
  // must decode to the same Song as the UTF-8 text.
  for (unsigned char c : std::string("[song]\r\nname = Caf\xE9\r\nartist = A\r\n")) {
    utf16.push_back(static_cast<char>(c));
    utf16.push_back('\0');
  }
  const Song a = from_ini(utf8), b = from_ini(utf16), c = from_ini("name = Caf\xE9\n");
  EXPECT_EQ(a.name, "Caf\xC3\xA9");
  EXPECT_EQ(b, a);
  EXPECT_EQ(c.name, "Caf\xC3\xA9");  // not UTF-8 and no byte order mark: Latin-1
  // A UTF-8 byte order mark is dropped before the key is parsed.
  EXPECT_EQ(from_ini("\xEF\xBB\xBFname = X").name, "X");
}

TEST(MetadataApply, RealSongIni) {
  const std::filesystem::path ini = std::filesystem::path(BREVANTA_SHARED_FIXTURES) / "text/something-with-equal.ini";
  REQUIRE_SHARED_FIXTURE(ini);
  const auto bytes = read_whole_file(ini);
  ASSERT_TRUE(bytes);
  // The fixture's values contain = signs, which stay in the value after the first split.
  const Song s = from_ini(*bytes);
  EXPECT_EQ(s.name, "BRING+EYES=DEAD+INVITE");
  EXPECT_EQ(s.artist, "Something=something");
  EXPECT_EQ(s.album, "II=I");
  EXPECT_EQ(s.charter, "Siavash");
  EXPECT_EQ(s.songLengthMs, 183293u);
  EXPECT_EQ(s.previewStartMs, 109956u);
  EXPECT_EQ(s.difficulties.at("guitar"), 3);
  EXPECT_EQ(s.difficulties.at("vocals_harm"), -1);
  EXPECT_EQ(s.difficulties.size(), 16u);
}
