/*
 * Checks the building blocks of previews: choosing which names to play, mapping extensions to MIME
 * types, building data URLs under a total size cap, and printing the JSON. pick_preview_files
 * returns indices into the name list. capped_preview_urls takes sources tagged with their declared
 * sizes plus a reader called by index, and must decide from those sizes alone which sources to
 * read. The reader used here counts its calls, so the tests can show which sources were read and
 * how often.
 */
#include "mogg/preview_files.hpp"

#include <gtest/gtest.h>

#include <atomic>

#include "core/digest.hpp"

using namespace brevanta;

TEST(PreviewPick, StemsThenPreviewThenFirstAudioName) {
  struct Case {
    std::vector<std::string> names;
    std::vector<size_t> picked;
  };
  // Stems win over everything else. Without stems, a name "preview" with any audio extension, in
  // any case, is picked; the first such name wins, so PREVIEW.Mp3 beats the later preview.ogg.
  // Failing that, the first audio name is picked. In the "not stems" case, .aac does not count as
  // audio, so guitar.old.ogg is the first audio name. A bare "ogg" has no extension at all.
  const Case cases[] = {
      {{"song.ogg", "notes.chart", "guitar.ogg", "preview.ogg"}, {0, 2}},
      {{"preview.mp3", "intro.ogg"}, {0}},
      {{"intro.ogg", "PREVIEW.Mp3", "preview.ogg"}, {1}},
      {{"backing.opus"}, {0}},
      {{"Song.OGG", "notes.chart"}, {0}},
      {{"drums_1.flac", "Vocals_2.M4A", "crowd.wav", "keys.mp3", "rhythm.opus"}, {0, 1, 2, 3, 4}},
      // Not stems: a second dot, an unknown number, an unknown extension.
      {{"song.aac", "guitar.old.ogg", "drums_5.ogg"}, {1}},
      {{"notes.mid", "song.ini", "album.png", "ogg"}, {}},
      {{}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(pick_preview_files(c.names), c.picked) << testing::PrintToString(c.names);
}

TEST(PreviewPick, MimeTypes) {
  EXPECT_EQ(audio_mime_type("mp3"), "audio/mpeg");
  EXPECT_EQ(audio_mime_type("wav"), "audio/wav");
  EXPECT_EQ(audio_mime_type("flac"), "audio/flac");
  EXPECT_EQ(audio_mime_type("m4a"), "audio/mp4");
  EXPECT_EQ(audio_mime_type("opus"), "audio/ogg");
  EXPECT_EQ(audio_mime_type("ogg"), "audio/ogg");
  // An empty extension gives audio/ogg.
  EXPECT_EQ(audio_mime_type(""), "audio/ogg");
  EXPECT_EQ(lower_extension("Guitar.MP3"), "mp3");
  // Only the text after the dot is returned, in lower case; a name without a dot gives "".
  EXPECT_EQ(lower_extension("noext"), "");
}

namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;

// Fields are initialised in declaration order, so contents is filled before reads is sized from
// it, giving one counter per source. The counters are atomic, so the counts stay right even if the
// reader is called from several threads.
struct CountingReader {
  std::vector<std::optional<std::string>> contents;  // what each read gives
  std::unique_ptr<std::atomic<int>[]> reads = std::make_unique<std::atomic<int>[]>(contents.size());
  // Returns the stored optional by value, so each call hands back its own copy.
  std::optional<std::string> operator()(size_t i) {
    ++reads[i];
    return contents[i];
  }
};

}  // namespace

TEST(PreviewCap, LaterSmallerFilesStillFitAndTooLargeOnesAreNeverRead) {
  // After 40 MiB, the 30 MiB source would pass the cap and is skipped unread, but 40 + 10 = 50 MiB
  // still fits, so the walk keeps going instead of stopping at the first source that does not fit.
  const std::vector<PreviewSource> sources = {{"ogg", 40 * kMiB}, {"ogg", 30 * kMiB}, {"mp3", 10 * kMiB}};
  CountingReader reader{{std::string(40 * kMiB, 'a'), std::string(30 * kMiB, 'b'), std::string(10 * kMiB, 'c')}};
  const auto urls = capped_preview_urls(sources, std::ref(reader));
  ASSERT_EQ(urls.size(), 2u);
  // The payload prefixes show the first and third sources, in source order.
  EXPECT_TRUE(urls[0].starts_with("data:audio/ogg;base64,YWFh"));
  EXPECT_TRUE(urls[1].starts_with("data:audio/mpeg;base64,Y2Nj"));
  EXPECT_EQ(reader.reads[0], 1);
  EXPECT_EQ(reader.reads[1], 0);
  EXPECT_EQ(reader.reads[2], 1);
}

TEST(PreviewCap, UnreadableAndEmptySourcesMakeRoomForLaterOnes) {
  const std::vector<PreviewSource> sources = {
      {"ogg", 60 * kMiB},  // fails to read
      {"ogg", 10 * kMiB},
      {"wav", 5 * kMiB},
      {"ogg", 1},  // reads back a different size
      {"ogg", 0},  // empty
      {"flac", 54 * kMiB + 1},
  };
  // If the failed 60 MiB source were counted, 60 + 10 = 70 MiB would leave no room for the next
  // one; it does fit, so failed reads free their space. Declared size 1 reading back "xy" is
  // dropped after one read. After 10 + 5 MiB, 54 MiB + 1 no longer fits and is never read.
  CountingReader reader{{std::nullopt, std::string(10 * kMiB, 'b'), std::string(5 * kMiB, 'c'), "xy", "", "z"}};
  const auto urls = capped_preview_urls(sources, std::ref(reader));
  ASSERT_EQ(urls.size(), 2u);
  EXPECT_EQ(urls[1], "data:audio/wav;base64," + base64(std::string(5 * kMiB, 'c')));
  // Read at most once each; the empty one and the one that never fits not at all.
  const int want[] = {1, 1, 1, 1, 0, 0};
  for (size_t i = 0; i < sources.size(); ++i) EXPECT_EQ(reader.reads[i], want[i]) << i;
}

TEST(PreviewCap, ExactlyTheCapFits) {
  // (cap − 1) + 1 equals the cap exactly and is accepted. The third byte would pass the cap, so it
  // is never read.
  const std::vector<PreviewSource> sources = {{"ogg", kPreviewSizeCap - 1}, {"ogg", 1}, {"ogg", 1}};
  CountingReader reader{{std::string(kPreviewSizeCap - 1, 'a'), std::string("b"), std::string("c")}};
  const auto urls = capped_preview_urls(sources, std::ref(reader));
  ASSERT_EQ(urls.size(), 2u);
  EXPECT_EQ(urls[1], "data:audio/ogg;base64,Yg==");
  EXPECT_EQ(reader.reads[2], 0);
}

TEST(PreviewJson, Shape) {
  EXPECT_EQ(preview_json({{"data:a", "data:b"}, 1500}), R"({"urls":["data:a","data:b"],"offsetMs":1500})");
  // An empty URL list forces offsetMs to 0 even when 1500 is given.
  EXPECT_EQ(preview_json({{}, 1500}), R"({"urls":[],"offsetMs":0})");
}
