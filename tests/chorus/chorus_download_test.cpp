/*
 * Tests the download_chart command end to end. A FakeHttpServer stands in for the Chorus file
 * store, reached through the BREVANTA_CHORUS_FILES variable, and test::ServiceApp runs the command
 * and keeps its state, config folder and emitted events. A successful download must leave
 * <name>.sng in destDir with no .part file. It must also add the song to the library and a record
 * to the downloads registry, save both to the config, and emit chorus-progress events ending in
 * one marked done. Further tests cover name clashes, record replacement, error texts and two
 * downloads at once.
 */
#include "chorus/chorus_download.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "chorus/service_app.hpp"
#include "support/files.hpp"
#include "support/sng_packer.hpp"

using namespace brevanta;
using test::FakeHttpServer;
using test::HttpTestReply;
using test::HttpTestRequest;
using test::json_text;
using test::ScopedEnv;
using test::TempDir;

namespace {

// Packs a real .sng with the test packer. audio_bytes sets the size of song.ogg, so larger files
// span more pieces. The returned bytes are what must land on disk unchanged.
std::string chart_file(const std::string& name, size_t audio_bytes = 5000) {
  test::SngPack pack;
  pack.mask = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
  pack.metadata = {{"name", name}, {"artist", "Band"}, {"icon", "custom"}};
  pack.members = {{"notes.chart", "[Song]\n{\n}\n"}, {"song.ogg", std::string(audio_bytes, 'a')}};
  return test::pack_sng(pack);
}

// A binary reply that the fake server sends in pieces of `piece` bytes, giving several progress
// chunks.
HttpTestReply in_pieces(std::string body, size_t piece) {
  HttpTestReply reply = HttpTestReply::text(std::move(body), "application/octet-stream");
  reply.piece = piece;
  return reply;
}

// Builds the command's JSON arguments. json_text makes each string a JSON string literal, so names
// with spaces, slashes or colons arrive as written.
std::string download_args(const std::string& md5, const std::string& filename, const std::filesystem::path& dest,
                          bool no_video) {
  return "{\"md5\":" + json_text(md5) + ",\"filename\":" + json_text(filename) +
         ",\"destDir\":" + json_text(dest.string()) + ",\"noVideo\":" + (no_video ? "true" : "false") + "}";
}

// env is declared after server, so server.base() already exists when env is built. put copies
// `file` into the handler for `path`.
struct Store {
  FakeHttpServer server;
  ScopedEnv env{"BREVANTA_CHORUS_FILES", server.base()};
  void put(const std::string& path, const std::string& file, size_t piece = 0) {
    server.on(path, [file, piece](const HttpTestRequest&) { return in_pieces(file, piece); });
  }
};

// Flattens each record to md5|path|url|source|fileName, so lists compare as readable strings.
std::vector<std::string> record_lines(const std::vector<DownloadRecord>& records) {
  std::vector<std::string> out;
  for (const auto& r : records) out.push_back(r.md5 + "|" + r.path + "|" + r.url + "|" + r.source + "|" + r.fileName);
  return out;
}

}  // namespace

TEST(ChorusDownload, StreamsIntoTheFolderThenLibraryAndRegistry) {
  Store store;
  const std::string file = chart_file("Back in Black");
  store.put("/AbC123.sng", file, 1000);
  test::ServiceApp app;
  TempDir lib;
  const auto dest = lib / "new/folder";
  // destDir new/folder does not exist yet, and the filename has surrounding spaces and the
  // characters / : ? in it.
  const std::string answer = app.ok("download_chart", download_args("AbC123", " AC/DC: Back?.zip ", dest, false));

  // Spaces are trimmed, each of / : ? becomes _, and .sng is appended even though the name already
  // ends in .zip.
  const auto final_path = dest / "AC_DC_ Back_.zip.sng";
  ASSERT_TRUE(std::filesystem::is_regular_file(final_path));
  EXPECT_EQ(test::slurp(final_path), file);
  // Success must leave no .part file behind.
  EXPECT_FALSE(std::filesystem::exists(dest / "AC_DC_ Back_.zip.sng.part"));

  const auto library = app.state->library.copy();
  ASSERT_EQ(library.size(), 1u);
  const Song& song = library[0];
  // The command answers with the compact form of the very Song it added.
  EXPECT_EQ(answer, song_compact(song));
  EXPECT_EQ(song.path, final_path.string());
  EXPECT_EQ(song.name, "Back in Black");
  // source is the destination folder, not the store.
  EXPECT_EQ(song.source, dest.string());
  EXPECT_EQ(song.format, ChartFormat::Sng);
  // The saved config already matches memory when the command returns.
  EXPECT_EQ(load_state(app.config.path()).library, library);

  // The record holds the MD5 as given with its mixed case, the final path, the full URL, source
  // chorus and the cleaned file name.
  const std::vector<std::string> expected_records{"AbC123|" + final_path.string() + "|" + store.server.base() +
                                                  "/AbC123.sng|chorus|AC_DC_ Back_.zip.sng"};
  EXPECT_EQ(record_lines(app.state->downloads.copy()), expected_records);
  EXPECT_EQ(record_lines(load_state(app.config.path()).downloads), expected_records);

  const auto requests = store.server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  // No User-Agent and no Range header: the whole file comes in one plain GET.
  EXPECT_EQ(requests[0].header("User-Agent"), std::nullopt);
  EXPECT_EQ(requests[0].header("Range"), std::nullopt);

  // One event per chunk, keyed by the MD5 as given, the last one done. On a
  // busy machine several pieces may arrive as one chunk.
  const auto events = app.events_copy();
  // At least one chunk event plus the final one.
  ASSERT_GE(events.size(), 2u);
  uint64_t last = 0;
  const std::string total = std::to_string(file.size());
  for (size_t i = 0; i + 1 < events.size(); ++i) {
    EXPECT_EQ(events[i].name, "chorus-progress");
    auto doc = json::parse(events[i].payload);
    ASSERT_TRUE(doc);
    EXPECT_EQ((*doc)["md5"].GetString(), std::string("AbC123"));
    EXPECT_GT((*doc)["received"].GetUint64(), last);
    last = (*doc)["received"].GetUint64();
    EXPECT_EQ((*doc)["total"].GetUint64(), file.size());
    EXPECT_FALSE((*doc)["done"].GetBool());
  }
  // The final event repeats the full file size as both received and total, with done true.
  EXPECT_EQ(events.back(), (test::Event{"chorus-progress", R"({"md5":"AbC123","received":)" + total + R"(,"total":)" +
                                                               total + R"(,"done":true})"}));
}

TEST(ChorusDownload, NoVideoVariantSecondDownloadsAndRegistryReplacement) {
  Store store;
  store.put("/m1_novideo.sng", chart_file("No Video"));
  store.put("/m1.sng", chart_file("With Video"));
  store.put("/m2.sng", chart_file("Other"));
  store.put("/.sng", chart_file("Blank"));
  test::ServiceApp app;
  TempDir lib;
  const std::string base = store.server.base();
  // A record from another source with an empty MD5, which the chorus downloads below must leave in
  // place.
  const DownloadRecord rv{"", "/elsewhere/rv song", "https://x/y.zip", "rhythmverse", "y.zip"};
  app.state->downloads.replace({rv});

  // noVideo true fetches /m1_novideo.sng instead of /m1.sng, and the record keeps that URL.
  app.ok("download_chart", download_args("m1", "Song", lib.path(), true));
  EXPECT_EQ(record_lines(app.state->downloads.copy()),
            (std::vector<std::string>{record_lines({rv})[0], "m1|" + (lib / "Song.sng").string() + "|" + base +
                                                                 "/m1_novideo.sng|chorus|Song.sng"}));

  // The same MD5 again under another name replaces its record; a new MD5
  // under a taken name gets the next free name but records the plain one.
  app.ok("download_chart", download_args("m1", "Renamed", lib.path(), false));
  app.ok("download_chart", download_args("m2", "Song", lib.path(), false));
  // An empty MD5 must not take the RhythmVerse records (whose MD5 is empty) along.
  app.ok("download_chart", download_args("", "Blank", lib.path(), false));
  // The Renamed record replaced the first m1 record in place. m2's file became Song (2).sng while
  // its fileName stays Song.sng, and the empty MD5 fetched /.sng.
  EXPECT_EQ(record_lines(app.state->downloads.copy()),
            (std::vector<std::string>{
                record_lines({rv})[0],
                "m1|" + (lib / "Renamed.sng").string() + "|" + base + "/m1.sng|chorus|Renamed.sng",
                "m2|" + (lib / "Song (2).sng").string() + "|" + base + "/m2.sng|chorus|Song.sng",
                "|" + (lib / "Blank.sng").string() + "|" + base + "/.sng|chorus|Blank.sng",
            }));
  // The library keeps all four downloaded files, including Song.sng, whose record was replaced.
  EXPECT_EQ(app.state->library.copy().size(), 4u);
  EXPECT_EQ(record_lines(load_state(app.config.path()).downloads), record_lines(app.state->downloads.copy()));
  // Only the first request asked for no video.
  EXPECT_EQ(store.server.requests()[0].path, "/m1_novideo.sng");
}

TEST(ChorusDownload, ErrorTexts) {
  Store store;
  HttpTestReply cut = in_pieces(chart_file("Cut", 50000), 4096);
  // The server stops after 10000 bytes of a body over 50000 long, so the download breaks midway.
  cut.cut_after = 10000;
  store.server.on("/cut.sng", [cut](const HttpTestRequest&) { return cut; });
  test::ServiceApp app;
  TempDir lib;
  // A regular file named blocked, so destDir blocked/sub cannot be created.
  test::write_file(lib / "blocked", "a file");

  EXPECT_EQ(app.error("download_chart", download_args("x", "S", lib / "blocked/sub", false)),
            "Cannot write to library folder: Not a directory (os error 20)");
  // No handler is registered for /gone.sng, so the server answers 404.
  EXPECT_EQ(app.error("download_chart", download_args("gone", "S", lib.path(), false)), "Download failed (HTTP 404)");
  EXPECT_TRUE(app.error("download_chart", download_args("cut", "Cut", lib.path(), false))
                  .starts_with("Download interrupted: "));
  // An interrupted download leaves neither the partial nor the final file.
  EXPECT_FALSE(std::filesystem::exists(lib / "Cut.sng.part"));
  EXPECT_FALSE(std::filesystem::exists(lib / "Cut.sng"));
  // A missing argument key is rejected before any download starts.
  EXPECT_EQ(app.error("download_chart", R"({"md5":"x","filename":"S","destDir":"/tmp"})"),
            "command download_chart missing required key noVideo");
  {
    // Points the store at a closed port, so the connection itself fails.
    ScopedEnv env("BREVANTA_CHORUS_FILES", test::closed_port_base());
    EXPECT_TRUE(
        app.error("download_chart", download_args("x", "S", lib.path(), false)).starts_with("Download failed: "));
  }
  EXPECT_TRUE(app.state->library.copy().empty());
  EXPECT_TRUE(app.state->downloads.copy().empty());
  // No registry file is written when every download failed.
  EXPECT_FALSE(std::filesystem::exists(app.config / kDownloadsFile));
  // No event marks a failure: only the chunks of the cut download were announced.
  for (const auto& e : app.events_copy()) EXPECT_NE(e.payload.find(R"("md5":"cut")"), std::string::npos);
}

TEST(ChorusDownload, TwoAtOnceKeepTheirOwnEventsAndBothLand) {
  Store store;
  std::atomic<int> arrived{0};
  // Each handler counts its arrival and waits, up to ten seconds, for the other request before
  // answering. 512-byte pieces of a file over 30000 bytes then give many chunks per download.
  const auto both_then = [&](std::string file) {
    return [&arrived, file = std::move(file)](const HttpTestRequest&) {
      // Neither answer starts before both requests are in, so the bodies overlap.
      ++arrived;
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (arrived < 2 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return in_pieces(file, 512);
    };
  };
  store.server.on("/aaa.sng", both_then(chart_file("A", 30000)));
  store.server.on("/bbb.sng", both_then(chart_file("B", 30000)));
  test::ServiceApp app;
  TempDir lib;
  // Each download runs on its own thread against the same app.
  std::thread a([&] { app.ok("download_chart", download_args("aaa", "A", lib.path(), false)); });
  std::thread b([&] { app.ok("download_chart", download_args("bbb", "B", lib.path(), false)); });
  a.join();
  b.join();

  std::string order;
  for (const auto& e : app.events_copy()) {
    const bool is_a = e.payload.find(R"("md5":"aaa")") != std::string::npos;
    const bool is_b = e.payload.find(R"("md5":"bbb")") != std::string::npos;
    ASSERT_TRUE(is_a != is_b) << e.payload;
    // A letter is added only when the download changes, so "aab" gives "ab". Three letters, such
    // as "aba", mean the streams switched at least twice.
    if (order.empty() || order.back() != (is_a ? 'a' : 'b')) order += is_a ? 'a' : 'b';
  }
  EXPECT_GE(order.size(), 3u) << "events did not interleave: " << order;

  std::vector<std::string> names;
  for (const auto& s : app.state->library.copy()) names.push_back(s.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
  const auto saved = load_state(app.config.path());
  EXPECT_EQ(saved.library.size(), 2u);
  ASSERT_EQ(saved.downloads.size(), 2u);
  // Two distinct saved MD5s mean neither download's registry write was lost to the other.
  EXPECT_NE(saved.downloads[0].md5, saved.downloads[1].md5);
}
