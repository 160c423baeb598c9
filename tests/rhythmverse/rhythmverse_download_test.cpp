/*
 * Runs the download_rhythmverse command end to end through test::ServiceApp: its JSON arguments
 * give a file id, a link, a file name and a destination folder, and Site points the RhythmVerse
 * host at a FakeHttpServer through BREVANTA_RHYTHMVERSE. A fetched file is installed, and its
 * songs join the app's library and download records, both in memory and in the state saved under
 * the config folder, with "rv-progress" events along the way. Other tests cover error texts, two
 * downloads at once and the size cap of download_rhythmverse_file.
 */
#include "rhythmverse/rhythmverse_download.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "chorus/service_app.hpp"
#include "online/link_opener.hpp"
#include "support/archive_builders.hpp"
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

// Each value goes through json_text, so names with quotes or backslashes stay valid JSON.
std::string args(const std::string& file_id, const std::string& url, const std::string& file_name,
                 const std::filesystem::path& dest) {
  return "{\"fileId\":" + json_text(file_id) + ",\"downloadUrl\":" + json_text(url) +
         ",\"fileName\":" + json_text(file_name) + ",\"destDir\":" + json_text(dest.string()) + "}";
}

HttpTestReply file_reply(std::string body, size_t piece = 0) {
  HttpTestReply reply = HttpTestReply::text(std::move(body), "application/octet-stream");
  reply.piece = piece;
  return reply;
}

// env is declared after server, so server.base() is ready when env is built, and the variable
// holds for the Site's lifetime.
struct Site {
  FakeHttpServer server;
  ScopedEnv env{"BREVANTA_RHYTHMVERSE", server.base()};
};

// The directory_iterator constructor throws when the path is missing, so a true result also shows
// the folder exists.
bool folder_is_empty(const std::filesystem::path& p) {
  return std::filesystem::directory_iterator(p) == std::filesystem::directory_iterator();
}

}  // namespace

// The redirect sets a session cookie and the file is only served when that cookie comes back, so
// the download must carry cookies across redirects.
TEST(RhythmVerseDownload, ArchiveWithTwoSongsThroughACookieRedirect) {
  Site site;
  const std::string zip = test::song_folders_zip({{"One"}, {"Two"}});
  // The site sets a session cookie and redirects; the file is only served to that session.
  site.server.on("/download_file/7", [](const HttpTestRequest&) {
    HttpTestReply r = HttpTestReply::redirect("/real/7");
    r.headers.emplace_back("Set-Cookie", "rvsession=s3cr3t; Path=/");
    return r;
  });
  site.server.on("/real/7", [zip](const HttpTestRequest& r) {
    if (r.header("Cookie").value_or("").find("rvsession=s3cr3t") == std::string::npos) {
      HttpTestReply denied = HttpTestReply::text("no session");
      denied.status = 403;
      return denied;
    }
    return file_reply(zip, 300);
  });
  test::ServiceApp app;
  TempDir lib;
  const std::string answer = app.ok("download_rhythmverse", args("7", "/download_file/7", "My Pack.zip", lib.path()));

  const auto songs = app.state->library.copy();
  ASSERT_EQ(songs.size(), 2u);
  EXPECT_EQ(answer, songs_compact(songs));
  EXPECT_EQ(songs[0].name, "One");
  EXPECT_EQ(songs[1].name, "Two");
  EXPECT_EQ(songs[0].path, (lib / "My Pack/One").string());
  EXPECT_EQ(songs[0].source, lib.path().string());
  // The library saved under the config folder matches the in-memory one.
  EXPECT_EQ(load_state(app.config.path()).library, songs);

  const auto records = load_state(app.config.path()).downloads;
  ASSERT_EQ(records.size(), 2u);
  // One record per song: an empty first field, the song's path, the link as given, "rhythmverse"
  // and the offered file name.
  for (size_t i = 0; i < 2; ++i)
    EXPECT_EQ(records[i], (DownloadRecord{"", songs[i].path, "/download_file/7", "rhythmverse", "My Pack.zip"}));
  EXPECT_EQ(app.state->downloads.copy(), records);

  for (const auto& r : site.server.requests()) {
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.header("User-Agent"), "Mozilla/5.0");
  }

  // Pieces may arrive together on a busy machine: at least one before the end.
  const auto events = app.events_copy();
  ASSERT_GE(events.size(), 3u);
  const std::string n = std::to_string(zip.size());
  for (size_t i = 0; i + 2 < events.size(); ++i) {
    EXPECT_EQ(events[i].name, "rv-progress");
    EXPECT_TRUE(events[i].payload.starts_with(R"({"fileId":"7","received":)")) << events[i].payload;
    EXPECT_TRUE(events[i].payload.ends_with(R"(,"total":)" + n + R"(,"done":false,"extracting":false})"))
        << events[i].payload;
  }
  EXPECT_EQ(events[events.size() - 2].payload,
            R"({"fileId":"7","received":)" + n + R"(,"total":)" + n + R"(,"done":true,"extracting":false})");
  EXPECT_EQ(events.back().payload,
            R"({"fileId":"7","received":)" + n + R"(,"total":)" + n + R"(,"done":true,"extracting":true})");
}

// A bare sng becomes one song without an extracting event; a file with no songs answers "[]" and
// changes neither the library nor the records.
TEST(RhythmVerseDownload, BareSngAndFilesWithoutSongs) {
  Site site;
  site.server.on("/f/song", [](const HttpTestRequest&) { return file_reply(test::named_song_sng("Single")); });
  site.server.on("/f/text", [](const HttpTestRequest&) { return file_reply("just some notes"); });
  test::ServiceApp app;
  TempDir lib;
  // An older record of the same path is replaced.
  app.state->downloads.replace({{"", (lib / "song.sng").string(), "old", "rhythmverse", "old.sng"}});

  const std::string one = app.ok("download_rhythmverse", args("s", "/f/song", "song.sng", lib.path()));
  EXPECT_NE(one.find(R"("name":"Single")"), std::string::npos);
  EXPECT_EQ(app.events_copy().back().payload.find(R"("extracting":true)"), std::string::npos);
  EXPECT_EQ(app.state->downloads.copy(),
            (std::vector<DownloadRecord>{{"", (lib / "song.sng").string(), "/f/song", "rhythmverse", "song.sng"}}));

  EXPECT_EQ(app.ok("download_rhythmverse", args("t", "/f/text", "notes.txt", lib.path())), "[]");
  EXPECT_TRUE(std::filesystem::exists(lib / "notes" / "notes.txt")) << "in a folder of its own";
  EXPECT_EQ(app.state->library.copy().size(), 1u);
  EXPECT_EQ(app.state->downloads.copy().size(), 1u);
}

TEST(RhythmVerseDownload, ErrorTexts) {
  Site site;
  site.server.on("/signin", [](const HttpTestRequest&) {
    return HttpTestReply::text("<!DOCTYPE html><html><body>Sign in</body></html>", "text/html");
  });
  site.server.on("/badzip", [](const HttpTestRequest&) { return file_reply(std::string("PK\x03\x04garbage", 11)); });
  // 100000 bytes promised but cut after 20000, so the download ends early.
  HttpTestReply cut = file_reply(std::string(100000, 'x'), 4096);
  cut.cut_after = 20000;
  site.server.on("/cut", [cut](const HttpTestRequest&) { return cut; });
  test::ServiceApp app;
  TempDir lib;
  const auto dest = lib / "dest";
  test::write_file(lib / "blocked", "a file");

  // A sign-in page is rejected as not downloadable, yet the destination folder has been created,
  // and it is left empty.
  EXPECT_EQ(app.error("download_rhythmverse", args("1", "/signin", "x.zip", dest)), kNotDirectlyDownloadable);
  EXPECT_TRUE(folder_is_empty(dest));
  EXPECT_EQ(app.error("download_rhythmverse", args("1", "/nothing", "x.zip", dest)), "Download failed (HTTP 404)");
  EXPECT_EQ(app.error("download_rhythmverse", args("1", site.server.base() + "/x.zip", "x.zip", dest)),
            kUnsupportedHostMessage);
  EXPECT_EQ(app.error("download_rhythmverse", args("1", "https://drive.google.com/drive/folders/abc", "x", dest)),
            kDriveFolderMessage);
  EXPECT_TRUE(
      app.error("download_rhythmverse", args("1", "/cut", "x.zip", dest)).starts_with("Download interrupted: "));
  EXPECT_TRUE(app.error("download_rhythmverse", args("1", "/badzip", "x.zip", dest)).starts_with("Bad zip: "));
  // "blocked" is a file, so a destination below it fails with the operating system's error text.
  EXPECT_EQ(app.error("download_rhythmverse", args("1", "/signin", "x.zip", lib / "blocked/sub")),
            "Cannot write to library folder: Not a directory (os error 20)");
  EXPECT_EQ(app.error("download_rhythmverse", R"({"fileId":"1","downloadUrl":"/x","fileName":"x"})"),
            "command download_rhythmverse missing required key destDir");
  {
    ScopedEnv env("BREVANTA_RHYTHMVERSE", test::closed_port_base());
    EXPECT_TRUE(app.error("download_rhythmverse", args("1", "/x", "x.zip", dest)).starts_with("Download failed: "));
  }
  // After all these failures nothing was added and neither state file was written.
  EXPECT_TRUE(app.state->library.copy().empty());
  EXPECT_TRUE(app.state->downloads.copy().empty());
  EXPECT_FALSE(std::filesystem::exists(app.config / kDownloadsFile));
  EXPECT_FALSE(std::filesystem::exists(app.config / kLibraryFile));
}

// Each handler counts its arrival and waits, up to 10 seconds, until both requests are in, so the
// two downloads overlap.
TEST(RhythmVerseDownload, TwoAtOnceKeepTheirOwnEventsAndBothLand) {
  Site site;
  std::atomic<int> arrived{0};
  const auto both_then = [&](std::string body) {
    return [&arrived, body = std::move(body)](const HttpTestRequest&) {
      ++arrived;
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (arrived < 2 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return file_reply(body, 512);
    };
  };
  site.server.on("/f/a", both_then(test::named_song_sng("A", "[Song]", 30000)));
  site.server.on("/f/b", both_then(test::named_song_sng("B", "[Song]", 30000)));
  test::ServiceApp app;
  TempDir lib;
  std::thread a([&] { app.ok("download_rhythmverse", args("a", "/f/a", "a.sng", lib.path())); });
  std::thread b([&] { app.ok("download_rhythmverse", args("b", "/f/b", "b.sng", lib.path())); });
  a.join();
  b.join();

  // Collapses runs of events from the same download; three or more runs, such as "aba", show the
  // events interleaved.
  std::string order;
  for (const auto& e : app.events_copy()) {
    const char key = e.payload.starts_with(R"({"fileId":"a")")   ? 'a'
                     : e.payload.starts_with(R"({"fileId":"b")") ? 'b'
                                                                 : '?';
    ASSERT_NE(key, '?') << e.payload;
    if (order.empty() || order.back() != key) order += key;
  }
  EXPECT_GE(order.size(), 3u) << "events did not interleave: " << order;
  const auto saved = load_state(app.config.path());
  ASSERT_EQ(saved.library.size(), 2u);
  ASSERT_EQ(saved.downloads.size(), 2u);
  // Both saved records keep their own distinct paths.
  EXPECT_NE(saved.downloads[0].path, saved.downloads[1].path);
}

// Called directly with a 4 MiB limit, an endless answer fails with kFileTooLargeMessage and leaves
// the library empty.
TEST(RhythmVerseDownload, EndlessFileStopsAtItsCapAndLeavesNothing) {
  Site site;
  site.server.on("/endless", [](const HttpTestRequest&) { return HttpTestReply::endless("application/zip"); });
  test::ServiceApp app;
  TempDir lib;
  RhythmVerseDownload request{"7", "/endless", "x.zip", lib.path().string()};
  request.size_limit = 4 << 20;
  auto got = download_rhythmverse_file(*app.state, app.emit, hosts_from_environment(), request);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error(), kFileTooLargeMessage);
  EXPECT_TRUE(folder_is_empty(lib.path()));
  // A default request's size_limit is kFileDownloadLimit.
  EXPECT_EQ(RhythmVerseDownload{}.size_limit, kFileDownloadLimit);
}
