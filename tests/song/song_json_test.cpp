/*
 * Checks song JSON both ways. Compact output writes every key in a fixed order. Pretty output
 * reads back to an equal Song. Reading rejects any key with the wrong type, a duplicate key or a
 * top level that is not an array.
 */
#include <gtest/gtest.h>

#include "song/song.hpp"

using namespace brevanta;

namespace {

// Chains json::parse and read_songs, so malformed text and a badly shaped document both come back
// as nullopt and a test checks one optional.
std::optional<std::vector<Song>> read_text(const std::string& text) {
  auto doc = json::parse(text);
  if (!doc) return std::nullopt;
  return read_songs(*doc);
}

}  // namespace

TEST(SongJson, AllKeysInOrderCompactAndPretty) {
  Song s = new_song("/lib/Artist - Title", "/lib");
  s.difficulties = {{"guitar", 3}, {"bass", -1}};
  s.name = "Say \"Hi\"\nagain";
  s.format = ChartFormat::Chart;
  s.stems = {"guitar", "song"};
  // Difficulties were assigned guitar first but come out bass first. The quotes and newline in the
  // name are escaped, and an unset artPath is written as null.
  EXPECT_EQ(song_compact(s),
            R"({"id":"/lib/Artist - Title","path":"/lib/Artist - Title","hash":"","hashSha1":"",)"
            R"("name":"Say \"Hi\"\nagain","artist":"","album":"","genre":"","year":"","charter":"",)"
            R"("songLengthMs":0,"previewStartMs":0,"difficulties":{"bass":-1,"guitar":3},"format":"Chart",)"
            R"("packed":false,"hasAlbumArt":false,"artPath":null,"stems":["guitar","song"],"sizeBytes":0,)"
            R"("modified":0,"source":"/lib","icon":""})");
  // The pretty form must read back to a Song equal to the original, escaped name included.
  auto back = read_text(songs_pretty({s}));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->at(0), s);
  // In pretty output, array elements are indented two spaces and their keys four.
  EXPECT_NE(songs_pretty({s}).find("\n  {\n    \"id\": "), std::string::npos);
}

TEST(SongJson, StrictReading) {
  // An empty object reads as a default Song, so every key is optional.
  auto defaults = read_text("[{}]");
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->at(0), Song{});
  EXPECT_EQ(defaults->at(0).format, ChartFormat::None);
  const char* bad[] = {
      R"([{"format":"Ogg"}])",    R"([{},{"songLengthMs":-1}])",     R"([{"sizeBytes":1.5}])",
      R"([{"name":3}])",          R"([{"difficulties":{"g":"3"}}])", R"([{"artPath":1}])",
      R"([{"stems":["a",1]}])",   R"([{"packed":"true"}])",          R"({"id":"x"})",
      R"([{"id":"a","id":"b"}])",
  };
  // Each bad text fails for one reason only: an unknown format name, a negative length in the
  // second element, a fractional size, or a wrongly typed field, difficulty, art path, stem or
  // flag. The last two are a top-level object and a repeated key.
  for (const char* text : bad) EXPECT_FALSE(read_text(text)) << text;
  // Unknown keys are skipped, whatever their value, and a string artPath is kept.
  auto with_art = read_text(R"([{"artPath":"album.png","unknown":[1]}])");
  ASSERT_TRUE(with_art);
  EXPECT_EQ(with_art->at(0).artPath, "album.png");
}
