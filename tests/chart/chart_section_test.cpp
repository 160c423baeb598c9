/*
 * Tests parse_chart_song_section and decode_chart_head. A table of small texts fixes which lines
 * of the first [Song] section become lower-cased key and value pairs and how quotes and spaces are
 * stripped. A second test checks a head cut inside a UTF-8 sequence, and a third runs both
 * functions on shared fixture charts.
 */
#include "chart/chart_section.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/files.hpp"
#include "support/shared_fixtures.hpp"

using namespace brevanta;

TEST(ChartSongSection, Pairs) {
  // Among the cases, both Player2 lines leave the map empty, and a "{" on a pair's line becomes
  // part of the key.
  struct Case {
    std::string text;
    MetadataMap map;
  } cases[] = {
      {"[Song]\n{\n  Name = \"Foo\"\n  Artist = \"Bar\"\n}\n", {{"name", "Foo"}, {"artist", "Bar"}}},
      {"[song]\r\n{\r\n\tName = \"Foo\"\r\n}\r\n", {{"name", "Foo"}}},
      {"  [SONG]  \nName = Foo", {{"name", "Foo"}}},
      {"Name = Before\n[Song]\nArtist = A", {{"artist", "A"}}},                           // lines before are skipped
      {"[Song]\nName = A\n[SyncTrack]\nArtist = B\n[Song]\nAlbum = C", {{"name", "A"}}},  // first section only
      {"[Song] extra\nName = A", {}},
      {"[Songs]\nName = A", {}},
      {"[Song]\nPlayer2 = bass\nplayer2 = guitar", {}},
      {"[Song]\nName = \"\"\"Quoted\"\"\"", {{"name", "Quoted"}}},   // every quote at both ends
      {"[Song]\nName = \"Quoted\"\" \"", {{"name", "Quoted\"\""}}},  // a space stops the stripping
      {"[Song]\nName = \" spaced \"", {{"name", "spaced"}}},
      {"[Song]\nName = a \"b\" c", {{"name", "a \"b\" c"}}},
      {"[Song]\nName = A\nName = B\nno pair here\n{\n}", {{"name", "B"}}},
      {"[Song]\nYear = \", 2021\"", {{"year", ", 2021"}}},
      {"[Song]\n{ Name = A", {{"{ name", "A"}}},
  };
  // The whole map is compared, so an extra key also fails, and the failing text is printed.
  for (const auto& c : cases) EXPECT_EQ(parse_chart_song_section(c.text), c.map) << c.text;
}

TEST(ChartSongSection, HeadCutInsideAUtf8Sequence) {
  // "é" straddles the 64 KiB boundary: the cut sequence is dropped, not the
  // whole head read as Latin-1.
  std::string head = "[Song]\nName = \"Caf\xC3\xA9\"\n";
  // Spaces pad the text so that the lone lead byte 0xC3 becomes the last byte of a head exactly
  // kChartHeadBytes long.
  head.resize(kChartHeadBytes - 1, ' ');
  head += "\xC3";
  // true means the file goes on past the head, so the cut sequence is treated as cut off.
  EXPECT_EQ(parse_chart_song_section(decode_chart_head(head, true)).at("name"), "Caf\xC3\xA9");

  // A file that ends there really is not UTF-8.
  EXPECT_EQ(parse_chart_song_section(decode_chart_head(head, false)).at("name"), "Caf\xC3\x83\xC2\xA9");

  struct Case {
    std::string tail;
    size_t dropped;
  } cases[] = {{"\xE2\x82", 2}, {"\xF0\x9F\x98", 3}, {"\xE2\x82\xAC", 0}, {"\xF0\x9F\x98\x80", 0}, {"a", 0}};
  // Each tail is either an incomplete sequence, whose present bytes are all dropped, or complete
  // text, which is kept whole.
  for (const auto& c : cases) {
    const std::string text = decode_chart_head("x" + c.tail, true);
    EXPECT_EQ(text.size(), 1 + c.tail.size() - c.dropped) << c.tail.size();
  }
  EXPECT_EQ(decode_chart_head("\xE9t\xE9", true), "\xC3\xA9t");  // Latin-1 stays Latin-1, less the cut byte
}

TEST(ChartSongSection, RealCharts) {
  const std::filesystem::path dir = std::filesystem::path(BREVANTA_SHARED_FIXTURES) / "charts";
  REQUIRE_SHARED_FIXTURE(dir);
  struct Case {
    std::string file, name, artist;
  } cases[] = {
      {"feature-test.chart", ".chart Feature Check", "Test"},  // UTF-8 BOM, far above 64 KiB
      {"My Cancer.chart", "My Cancer", "Reflections"},         // CRLF
      {"trick.chart", "Space Teddy", "Heroplanet"},
  };
  for (const auto& c : cases) {
    const auto bytes = read_whole_file(dir / c.file);
    ASSERT_TRUE(bytes) << c.file;
    // Only the head a scan would read is decoded; the flag says whether the file continues past
    // it.
    const std::string_view head = std::string_view(*bytes).substr(0, kChartHeadBytes);
    const MetadataMap map = parse_chart_song_section(decode_chart_head(head, bytes->size() > head.size()));
    EXPECT_EQ(map.at("name"), c.name);
    EXPECT_EQ(map.at("artist"), c.artist);
    // None of the fixtures may produce a player2 key.
    EXPECT_FALSE(map.contains("player2"));
  }
}
