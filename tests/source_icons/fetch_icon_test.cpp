/*
 * Runs get_source_icon through a service app against a fake GitLab server, whose address reaches
 * the app through BREVANTA_GITLAB. A missing icon is downloaded once, stored in the icon cache
 * under the repository's file name, and returned as a base64 data URL with its title. An error
 * status, an empty body, a cut-off body or an unreachable host all still give the title with a
 * null dataUrl and leave the cache empty. The file also pins the exact repository URLs and checks
 * that the icon and setlist commands run asynchronously.
 */
#include "source_icons/fetch_icon.hpp"

#include <gtest/gtest.h>

#include "chorus/service_app.hpp"
#include "core/digest.hpp"
#include "source_icons/icon_cache.hpp"
#include "support/files.hpp"

using namespace brevanta;
using test::FakeHttpServer;
using test::HttpTestReply;
using test::HttpTestRequest;
using test::ScopedEnv;

namespace {

namespace fs = std::filesystem;

// Path of raw icon files on the fake server; it matches what icon_file_url builds below.
constexpr const char* kIcons = "/clonehero/sources/-/raw/master/public/icons/";

std::vector<std::string> cache_listing(const fs::path& cache) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(cache)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

HttpTestReply status_reply(int status, std::string body) {
  HttpTestReply r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

// Members are built in declaration order, so the server is listening before env takes its base
// address, and the variable is set before app is constructed.
struct Repository {
  FakeHttpServer server;
  ScopedEnv env{"BREVANTA_GITLAB", server.base()};
  test::ServiceApp app;
  fs::path cache() const { return app.config / kIconCacheFolder; }
};

}  // namespace

TEST(FetchIcon, MissingIconIsFetchedFromTheRepositoryAndKept) {
  Repository repo;
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "a2z";
  repo.server.on(std::string(kIcons) + "A2Z.png",
                 [&](const HttpTestRequest&) { return HttpTestReply::text(png, "image/png"); });

  const std::string expected = "{\"dataUrl\":\"data:image/png;base64," + base64(png) + "\",\"title\":\"A-Z packs\"}";
  // The key " a2z " is trimmed and matched to the file name A2Z.png with its capitals, and the
  // reply carries the title as well.
  EXPECT_EQ(repo.app.ok("get_source_icon", R"({"icon":" a2z "})"), expected);
  const auto requests = repo.server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  // Each icon request is a GET with a browser-style User-Agent.
  EXPECT_EQ(requests[0].header("User-Agent"), "Mozilla/5.0");
  // Written under a temporary name and renamed: only the icon itself is left.
  EXPECT_EQ(cache_listing(repo.cache()), std::vector<std::string>{"A2Z.png"});
  EXPECT_EQ(test::slurp(repo.cache() / "A2Z.png"), png);

  // The second lookup, in different case, is served from the cache, so the request count stays at
  // one.
  EXPECT_EQ(repo.app.ok("get_source_icon", R"({"icon":"A2Z"})"), expected);
  EXPECT_EQ(repo.server.requests().size(), 1u);
}

TEST(FetchIcon, NoImageWhenTheRepositoryHasNone) {
  struct Case {
    const char* what;
    std::function<HttpTestReply(const HttpTestRequest&)> reply;
  };
  const Case cases[] = {
      {"404", [](const HttpTestRequest&) { return status_reply(404, "gone"); }},
      {"empty body", [](const HttpTestRequest&) { return HttpTestReply::text("", "image/png"); }},
      {"cut off",
       [](const HttpTestRequest&) {
         // Five thousand bytes are offered but only the first 100 are sent, and a partial image
         // must not be kept.
         HttpTestReply r = HttpTestReply::text(std::string(5000, 'x'), "image/png");
         r.cut_after = 100;
         return r;
       }},
  };
  for (const auto& c : cases) {
    Repository repo;
    repo.server.on(std::string(kIcons) + "gh1.png", c.reply);
    EXPECT_EQ(repo.app.ok("get_source_icon", R"({"icon":"gh1"})"), R"({"dataUrl":null,"title":"Guitar Hero"})")
        << c.what;
    // No failure leaves anything in the cache folder, not even a temporary file.
    EXPECT_TRUE(cache_listing(repo.cache()).empty()) << c.what;
  }
  // With nothing listening on the port, the connection failure gives the same title-only answer.
  ScopedEnv nowhere("BREVANTA_GITLAB", test::closed_port_base());
  test::ServiceApp app;
  EXPECT_EQ(app.ok("get_source_icon", R"({"icon":"gh1"})"), R"({"dataUrl":null,"title":"Guitar Hero"})");
}

TEST(FetchIcon, RepositoryUrls) {
  EXPECT_EQ(icon_file_url("http://h", "A2Z.png"), "http://h/clonehero/sources/-/raw/master/public/icons/A2Z.png");
  // The space, '#' and '?' in the file name are percent-encoded, so they stay part of the path.
  EXPECT_EQ(icon_file_url("http://h", "my icon#2?.png"),
            "http://h/clonehero/sources/-/raw/master/public/icons/my%20icon%232%3F.png");
  EXPECT_EQ(sources_list_url("http://h"), "http://h/clonehero/sources/-/raw/master/public/sources.txt");
  // The project path's slash is encoded as %2F, the listing asks for 100 entries per page, and the
  // page number comes last.
  EXPECT_EQ(icon_listing_url("http://h", 3),
            "http://h/api/v4/projects/clonehero%2Fsources/repository/tree?ref=master&path=public/icons&per_page=100"
            "&page=3");
}

TEST(FetchIcon, NewCommandsRunOnWorkerThreads) {
  for (const char* name : {"get_source_icon", "import_setlist", "download_setlist_pack"}) {
    const Command* command = find_command(name);
    ASSERT_NE(command, nullptr) << name;
    EXPECT_EQ(command->runs, Runs::Async) << name;
  }
}
