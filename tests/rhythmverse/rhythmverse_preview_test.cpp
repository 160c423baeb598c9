/*
 * Tests the preview_rhythmverse command against a fake HTTP server whose base address reaches the
 * code through BREVANTA_RHYTHMVERSE, with TMPDIR pointed at a temporary directory owned by the
 * test. Each test serves archive bodies at fixed paths and runs the command through a ServiceApp.
 * It then checks the answer's base64 data URLs and offsetMs, and that no folder named
 * "brevanta-preview-…" is left in that directory. The tests also check that every failed download
 * or unreadable body gives the same empty preview.
 */
#include "rhythmverse/rhythmverse_preview.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "chorus/service_app.hpp"
#include "core/digest.hpp"
#include "support/archive_builders.hpp"
#include "support/files.hpp"
#include "support/sng_packer.hpp"

using namespace brevanta;
using test::FakeHttpServer;
using test::file_item;
using test::HttpTestReply;
using test::HttpTestRequest;
using test::json_text;
using test::ScopedEnv;
using test::TempDir;

namespace {

// The answer every failing preview must produce: no URLs and a zero offset.
constexpr const char* kEmpty = R"({"urls":[],"offsetMs":0})";

// The previews' private folders go below a temporary directory of the test's own.
struct PreviewSite {
  FakeHttpServer server;
  // Declared after server because its initializer reads server.base(), and members are built in
  // declaration order.
  ScopedEnv site{"BREVANTA_RHYTHMVERSE", server.base()};
  TempDir tmp;
  // Folders the command makes in the temporary directory land in tmp, where leftovers() can list
  // them.
  ScopedEnv tmpdir{"TMPDIR", tmp.path().string()};

  void put(const std::string& path, std::string body) {
    // Every route answers with the octet-stream type, so the routes differ only in their bodies.
    server.on(path, [body = std::move(body)](const HttpTestRequest&) {
      return HttpTestReply::text(body, "application/octet-stream");
    });
  }
  // Other tests' temporary folders land here too; only the previews' count.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(tmp.path())) {
      std::string name = e.path().filename().string();
      if (name.starts_with("brevanta-preview-")) names.push_back(std::move(name));
    }
    return names;
  }
};

// json_text quotes and escapes the url, so both relative paths such as "/zip" and full links pass
// through unchanged.
std::string url_args(const std::string& url) { return "{\"downloadUrl\":" + json_text(url) + "}"; }

// A preview URL embeds the stem's bytes as base64, so the expected answer can be built from the
// bytes served.
std::string ogg_url(const std::string& bytes) { return "data:audio/ogg;base64," + base64(bytes); }

}  // namespace

TEST(RhythmVersePreview, FirstSongOfAnArchiveThroughAPrivateFolderThatIsRemoved) {
  PreviewSite site;
  site.put("/zip",
           test::make_archive(test::ArchiveType::Zip,
                              {
                                  file_item("Pack/A Song/song.ini", "[song]\nname = A\npreview_start_time = 1500\n"),
                                  file_item("Pack/A Song/notes.chart", "[Song]\n{\n}\n"),
                                  file_item("Pack/A Song/song.ogg", "stem-bytes"),
                              }));
  // The sng pack sets its offset through metadata and names its only stem guitar.ogg rather than
  // song.ogg.
  test::SngPack pack;
  pack.metadata = {{"preview_start_time", "250"}};
  pack.members = {{"notes.chart", "[Song]"}, {"guitar.ogg", "guitar-stem"}};
  site.put("/sng", test::pack_sng(pack));
  test::ServiceApp app;

  EXPECT_EQ(app.ok("preview_rhythmverse", url_args("/zip")),
            R"({"urls":[")" + ogg_url("stem-bytes") + R"("],"offsetMs":1500})");
  EXPECT_EQ(app.ok("preview_rhythmverse", url_args("/sng")),
            R"({"urls":[")" + ogg_url("guitar-stem") + R"("],"offsetMs":250})");
  // Checked after both calls, so each preview's private folder must already be gone.
  EXPECT_TRUE(site.leftovers().empty());
  for (const auto& r : site.server.requests()) EXPECT_EQ(r.header("User-Agent"), "Mozilla/5.0");
  // Previews never touch the library, the registry or the events.
  EXPECT_TRUE(app.state->library.copy().empty());
  EXPECT_TRUE(app.events_copy().empty());
}

TEST(RhythmVersePreview, ExistingEntriesAtTheFolderNameAreNeverUsed) {
  PreviewSite site;
  test::SngPack pack;
  pack.members = {{"notes.chart", "[Song]"}, {"song.ogg", "s"}};
  site.put("/sng", test::pack_sng(pack));
  TempDir elsewhere;
  // The name the first preview folder is expected to take: the prefix, this process id and a
  // counter of 0.
  const std::string first = "brevanta-preview-" + std::to_string(::getpid()) + "-0";
  std::filesystem::create_directory_symlink(elsewhere.path(), site.tmp / first);
  test::ServiceApp app;

  EXPECT_EQ(app.ok("preview_rhythmverse", url_args("/sng")), R"({"urls":[")" + ogg_url("s") + R"("],"offsetMs":0})");
  // Nothing was written through the symlink, and it is neither followed nor removed, so it stays
  // the only leftover.
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
  EXPECT_EQ(site.leftovers(), std::vector<std::string>{first});
}

TEST(RhythmVersePreview, EveryFailureGivesTheEmptyPreview) {
  PreviewSite site;
  site.put("/html", "<!doctype html><p>Sign in</p>");
  site.put("/text", "no song in here");
  // The length is given so that exactly the four archive-signature bytes and "nonsense" are
  // served: a body that starts like a zip but is not one.
  site.put("/badzip", std::string("PK\x03\x04nonsense", 12));
  test::ServiceApp app;
  for (const std::string url : {"/html", "/text", "/badzip", "/missing", "https://example.invalid/file.zip",
                                "https://drive.google.com/drive/folders/x"})
    EXPECT_EQ(app.ok("preview_rhythmverse", url_args(url)), kEmpty) << url;
  EXPECT_TRUE(site.leftovers().empty());
  // Only a missing key is an error; it comes from argument checking, not from the preview.
  EXPECT_EQ(app.error("preview_rhythmverse", "{}"), "command preview_rhythmverse missing required key downloadUrl");
}
