/*
 * Tests the Chorus preview commands against a FakeHttpServer that acts as a file store answering
 * HTTP byte ranges, reached through BREVANTA_CHORUS_FILES. chorus_chart_source reads the icon from
 * the first 64 KiB of a chart's .sng. preview_chorus_chart reads the first 256 KiB, then fetches
 * each chosen audio member by its own byte range. It returns those members as base64 data URLs
 * with a start offset. Test files are packed with one fixed mask, and the optional layout tells
 * the tests where each entry and its data lie.
 */
#include "chorus/chorus_preview.hpp"

#include <gtest/gtest.h>

#include "chorus/service_app.hpp"
#include "core/digest.hpp"
#include "support/sng_packer.hpp"

using namespace brevanta;
using test::FakeHttpServer;
using test::HttpTestReply;
using test::HttpTestRequest;
using test::ScopedEnv;
using test::SngPack;

namespace {

// The preview must undo this mask, since the expected URLs hold the plain bytes.
constexpr std::array<uint8_t, 16> kMask = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3};

// Answers "Range: bytes=a-b" as a file store does, or the whole file when
// `honour_ranges` is off.
HttpTestReply serve(const std::string& file, const HttpTestRequest& r, bool honour_ranges) {
  const auto range = r.header("Range");
  if (!range || !honour_ranges) return HttpTestReply::text(file, "application/octet-stream");
  // Reads the numbers after '=' and after '-'. last is clamped to the final byte, so bytes=0-65535
  // on a 100-byte file serves bytes 0-99 with Content-Range bytes 0-99/100.
  const size_t eq = range->find('='), dash = range->find('-');
  const size_t first = std::stoull(range->substr(eq + 1, dash - eq - 1));
  const size_t last = std::min<size_t>(std::stoull(range->substr(dash + 1)), file.size() - 1);
  HttpTestReply reply;
  // A range starting past the end gets 416 with no body.
  if (first >= file.size()) {
    reply.status = 416;
    return reply;
  }
  reply.status = 206;
  reply.headers.emplace_back("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                                                  std::to_string(file.size()));
  // The range is inclusive, so its length is last - first + 1.
  reply.body = file.substr(first, last - first + 1);
  return reply;
}

// server is built before env reads its base URL. put serves the file at /<md5>.sng, and
// honour_ranges false makes every answer the whole file.
struct FileStore {
  FakeHttpServer server;
  ScopedEnv env{"BREVANTA_CHORUS_FILES", server.base()};
  void put(const std::string& md5, std::string file, bool honour_ranges = true) {
    server.on("/" + md5 + ".sng", [file = std::move(file), honour_ranges](const HttpTestRequest& r) {
      return serve(file, r, honour_ranges);
    });
  }
  // One line per request: the path and Range header, or - when no Range was sent.
  std::vector<std::string> ranges() const {
    std::vector<std::string> out;
    for (const auto& r : server.requests()) out.push_back(r.path + " " + r.header("Range").value_or("-"));
    return out;
  }
};

// When `layout` is given, the packer fills in the entry and data offsets used to predict ranges.
std::string sng(std::vector<std::pair<std::string, std::string>> metadata, std::vector<test::SngPackMember> members,
                test::SngLayout* layout = nullptr) {
  SngPack pack;
  pack.mask = kMask;
  pack.metadata = std::move(metadata);
  pack.members = std::move(members);
  return test::pack_sng(pack, layout);
}

// The expected form of one stem: its plain bytes, base64-encoded in a data URL with the given MIME
// type.
std::string audio_url(const std::string& mime, const std::string& plain) {
  return "data:" + mime + ";base64," + base64(plain);
}

// The expected answer is built by preview_json itself, so tests compare content, not formatting.
std::string preview_answer(const std::vector<std::string>& urls, uint64_t offset) {
  Preview p{urls, offset};
  return preview_json(p);
}

}  // namespace

TEST(ChorusChartSource, IconFromTheFirst64KiB) {
  FileStore store;
  // The key is matched as Icon too, and the value is trimmed of spaces and tabs.
  store.put("withicon", sng({{"name", "x"}, {"Icon", "  harmonix \t"}}, {{"notes.chart", "[Song]"}}));
  store.put("noicon", sng({{"name", "x"}}, {}));
  // A value of only spaces counts as no icon.
  store.put("blankicon", sng({{"icon", "   "}}, {}));
  store.put("notsng", std::string(100, 'x'));
  // The icon pair itself lies beyond the first 64 KiB.
  store.put("late", sng({{"filler", std::string(70000, 'f')}, {"icon", "late"}}, {}));
  // Its metadata runs past 64 KiB, so a later pair could still replace the icon.
  store.put("cut", sng({{"icon", "early"}, {"filler", std::string(70000, 'f')}}, {}));
  // A server that ignores Range and sends over 100000 bytes still yields the icon.
  store.put("plainserver", sng({{"icon", "rb3"}}, {{"song.ogg", std::string(100000, 's')}}), false);
  test::ServiceApp app;
  // missing has no handler, so a failed fetch also answers null, not an error.
  const std::pair<const char*, const char*> cases[] = {
      {"withicon", R"("harmonix")"},
      {"noicon", "null"},
      {"blankicon", "null"},
      {"notsng", "null"},
      {"late", "null"},
      {"cut", "null"},
      {"missing", "null"},
      {"plainserver", R"("rb3")"},
  };
  for (const auto& [md5, answer] : cases)
    EXPECT_EQ(app.ok("chorus_chart_source", std::string(R"({"md5":")") + md5 + "\"}"), answer) << md5;
  for (const auto& r : store.server.requests()) {
    // Every lookup asks for bytes 0 to 65535, exactly 64 KiB.
    EXPECT_EQ(r.header("Range"), "bytes=0-65535");
    EXPECT_EQ(r.header("User-Agent"), std::nullopt);
    EXPECT_EQ(r.method, "GET");
  }
}

TEST(ChorusChartSource, NoAnswerWhenTheStoreIsUnreachable) {
  ScopedEnv env("BREVANTA_CHORUS_FILES", test::closed_port_base());
  test::ServiceApp app;
  // An unreachable store is not an error: the command answers null.
  EXPECT_EQ(app.ok("chorus_chart_source", R"({"md5":"x"})"), "null");
}

TEST(ChorusPreview, SongStemsInIndexOrderUnmaskedFromTheirFirstByte) {
  FileStore store;
  const std::string guitar = std::string(300, 'g') + "guitar-end";
  const std::string song = std::string(700, 's') + "song-end";
  test::SngLayout layout;
  store.put("abc", sng({{"preview_start_time", "12345.9"}},
                       {{"notes.chart", "[Song]"},
                        {"Guitar.ogg", guitar},
                        {"preview.ogg", "pv"},
                        {"song.opus", song},
                        {"album.png", "png"}},
                       &layout));
  test::ServiceApp app;
  // 12345.9 becomes 12345 ms. Of the five members only Guitar.ogg and song.opus are taken, in
  // index order, and song.opus still gets audio/ogg. preview.ogg, the chart and the image are left
  // out.
  EXPECT_EQ(app.ok("preview_chorus_chart", R"({"md5":"abc"})"),
            preview_answer({audio_url("audio/ogg", guitar), audio_url("audio/ogg", song)}, 12345));
  // The two stems' data offsets in the packed file, from the layout.
  const auto g = std::to_string(layout.data_offsets[1]), s = std::to_string(layout.data_offsets[3]);
  // One read of the first 256 KiB (0-262143), then one range per stem covering exactly its data.
  // For guitar that runs from its offset to offset + 310 - 1.
  EXPECT_EQ(store.ranges(),
            (std::vector<std::string>{
                "/abc.sng bytes=0-262143",
                "/abc.sng bytes=" + g + "-" + std::to_string(layout.data_offsets[1] + guitar.size() - 1),
                "/abc.sng bytes=" + s + "-" + std::to_string(layout.data_offsets[3] + song.size() - 1),
            }));
  for (const auto& r : store.server.requests()) EXPECT_EQ(r.header("User-Agent"), std::nullopt);
}

TEST(ChorusPreview, FallbackStemsAndMimeTypes) {
  FileStore store;
  store.put("mp3",
            sng({{"preview_start_time", "-5"}}, {{"notes.mid", "M"}, {"intro.ogg", "i"}, {"PREVIEW.MP3", "mp3!"}}));
  // Neither file is a stem or a preview, so only the first audio member, backing.flac, is used.
  store.put("first", sng({}, {{"backing.flac", "flac"}, {"other.wav", "wav"}}));
  // drums_2 and vocals_1 are both taken, and m4a maps to audio/mp4. A non-numeric start time gives
  // 0.
  store.put("m4a", sng({{"preview_start_time", "abc"}}, {{"drums_2.m4a", "aac"}, {"vocals_1.wav", "pcm"}}));
  // song.ogg.bak is not audio, so there are no URLs, and offsetMs is 0 despite the start time of
  // 1000.
  store.put("silent", sng({{"preview_start_time", "1000"}}, {{"notes.chart", "c"}, {"song.ogg.bak", "x"}}));
  test::ServiceApp app;
  const std::pair<const char*, std::string> cases[] = {
      {"mp3", preview_answer({audio_url("audio/mpeg", "mp3!")}, 0)},
      {"first", preview_answer({audio_url("audio/flac", "flac")}, 0)},
      {"m4a", preview_answer({audio_url("audio/mp4", "aac"), audio_url("audio/wav", "pcm")}, 0)},
      {"silent", R"({"urls":[],"offsetMs":0})"},
      {"missing", R"({"urls":[],"offsetMs":0})"},
  };
  for (const auto& [md5, answer] : cases)
    EXPECT_EQ(app.ok("preview_chorus_chart", std::string(R"({"md5":")") + md5 + "\"}"), answer) << md5;
}

TEST(ChorusPreview, StartTimeParsing) {
  // Values are truncated toward zero. Negative, empty, non-numeric and NaN text give 0.
  // Surrounding spaces, a plus sign and an exponent are accepted, so 1e3 is 1000.
  const std::pair<const char*, uint64_t> cases[] = {
      {"12345.9", 12345}, {"-5", 0},     {"abc", 0}, {"", 0},      {" 250 ", 250},
      {"+7.5", 7},        {"1e3", 1000}, {"nan", 0}, {"0.999", 0},
  };
  for (const auto& [text, ms] : cases) EXPECT_EQ(preview_start_ms(text), ms) << text;
}

TEST(ChorusPreview, StemsAreCutAt8MiBAndFailedStemsSkipped) {
  FileStore store;
  // Just over the per-stem limit, filled with a varying byte pattern so that a cut in the wrong
  // place would not match.
  std::string big(kChorusPreviewStemBytes + 1000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 300);
  test::SngLayout layout;
  const std::string file = sng({}, {{"guitar.ogg", big}, {"bass.ogg", "bass"}, {"drums.ogg", "drums"}}, &layout);
  // The bass stem's range fails on the server.
  const std::string bass_range =
      "bytes=" + std::to_string(layout.data_offsets[1]) + "-" + std::to_string(layout.data_offsets[1] + 3);
  // Any other range is served normally.
  store.server.on("/big.sng", [file, bass_range](const HttpTestRequest& r) {
    if (r.header("Range") == bass_range) {
      HttpTestReply reply;
      reply.status = 500;
      return reply;
    }
    return serve(file, r, true);
  });
  test::ServiceApp app;
  // guitar is cut to its first kChorusPreviewStemBytes bytes, bass is dropped after its 500, and
  // drums still follows.
  EXPECT_EQ(app.ok("preview_chorus_chart", R"({"md5":"big"})"),
            preview_answer(
                {audio_url("audio/ogg", big.substr(0, kChorusPreviewStemBytes)), audio_url("audio/ogg", "drums")}, 0));
  // The second request already asks for only the cut length, so the excess is never downloaded.
  EXPECT_EQ(store.ranges()[1], "/big.sng bytes=" + std::to_string(layout.data_offsets[0]) + "-" +
                                   std::to_string(layout.data_offsets[0] + kChorusPreviewStemBytes - 1));
}

TEST(ChorusPreview, OneCapForAllStemsEvenWhenTheIndexRepeatsOne) {
  // A hundred entries naming one stem of just over 1 MiB: 63 of them fit the
  // cap, the small stem after them still does.
  const std::string stem(size_t{1 << 20} + 1, 's');
  std::vector<test::SngPackMember> members{{"guitar.ogg", stem}};
  for (int i = 1; i < 100; ++i) members.push_back({"guitar.ogg", ""});
  members.push_back({"drums.ogg", "drums"});
  test::SngLayout layout;
  std::string file = sng({}, members, &layout);
  // Entries 1 to 99 are empty in the packed file. Here their 8-byte size and 8-byte data offset,
  // which follow one byte and the name, are rewritten to point at the first stem's data.
  for (size_t i = 1; i < 100; ++i) {
    const size_t size_at = layout.entry_offsets[i] + 1 + std::string_view("guitar.ogg").size();
    test::patch_le(file, size_at, stem.size(), 8);
    test::patch_le(file, size_at + 8, layout.data_offsets[0], 8);
  }
  FileStore store;
  store.put("many", file);
  // Called directly, with hosts read from the environment that FileStore set.
  const Preview preview = chorus_chart_preview(hosts_from_environment(), "many");
  const uint64_t fitting = kPreviewSizeCap / stem.size();
  ASSERT_EQ(fitting, 63u);
  ASSERT_EQ(preview.urls.size(), fitting + 1);
  EXPECT_EQ(preview.urls.front(), audio_url("audio/ogg", stem));
  EXPECT_EQ(preview.urls.back(), audio_url("audio/ogg", "drums"));
  // One header read, 63 stem reads and one read for drums: 65 requests.
  EXPECT_EQ(store.ranges().size(), 1 + fitting + 1) << "nothing is fetched past the cap";
}

TEST(ChorusPreview, ServerThatIgnoresRangesStillGivesTheRightStems) {
  FileStore store;
  // The whole file is returned for every request, including the header read.
  store.put("plain", sng({{"preview_start_time", "42"}}, {{"song.ogg", "first-stem"}, {"guitar.ogg", "second"}}),
            false);
  test::ServiceApp app;
  // The stems are still sliced at their own offsets out of the full answer.
  EXPECT_EQ(app.ok("preview_chorus_chart", R"({"md5":"plain"})"),
            preview_answer({audio_url("audio/ogg", "first-stem"), audio_url("audio/ogg", "second")}, 42));
}
