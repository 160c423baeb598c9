/*
 * Tests refresh_source_icons, which mirrors the repository's icon folder into the config's icon
 * cache. It replaces the cached source list only when a new one downloads. It pages through the
 * GitLab tree listing and downloads each listed file the cache lacks, at most sixteen at a time. A
 * fake server stands in for GitLab through Hosts. Gate holds icon requests so the peak number in
 * flight can be measured. Further cases cover when listing stops, a config path with no cache
 * folder, and start_source_icon_refresh returning while the work still runs.
 */
#include "source_icons/refresh_icons.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "source_icons/icon_cache.hpp"
#include "support/files.hpp"
#include "support/http_fake_server.hpp"
#include "support/temp_dir.hpp"

using namespace brevanta;
using test::FakeHttpServer;
using test::HttpTestReply;
using test::HttpTestRequest;
using test::slurp;
using test::TempDir;
using test::write_file;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Raw file prefix for sources.txt and icons; kTree is the listing endpoint that refresh pages
// through.
constexpr const char* kRaw = "/clonehero/sources/-/raw/master/public";
constexpr const char* kTree = "/api/v4/projects/clonehero%2Fsources/repository/tree";

HttpTestReply status_reply(int status, std::string body) {
  HttpTestReply r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

// Builds a GitLab tree reply: "blob" entries are files, "tree" entries are folders, and each path
// sits under public/icons. The comma goes before every entry but the first.
std::string listing(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string out = "[";
  for (const auto& [type, name] : entries) {
    if (out.size() > 1) out += ",";
    out += R"({"id":"x","name":")" + name + R"(","type":")" + type + R"(","path":"public/icons/)" + name + R"("})";
  }
  return out + "]";
}

// Returns what follows "&page=", e.g. "ref=master&...&page=3" gives "3", or "" when there is no
// page parameter.
std::string page_of(const HttpTestRequest& r) {
  const size_t at = r.query.find("&page=");
  return at == std::string::npos ? "" : r.query.substr(at + 6);
}

// Holds the first `wanted` icon requests until all of them are in, so a
// limit below `wanted` shows as a time-out and one above it as more requests
// in flight than `wanted`.
class Gate {
 public:
  explicit Gate(int wanted) : wanted_(wanted) {}
  // Under the lock, counts this request in flight and keeps the highest count seen.
  void enter() {
    std::unique_lock lock(mutex_);
    max_in_flight_ = std::max(max_in_flight_, ++in_flight_);
    // Only the first wanted callers wait; any later caller passes straight through, so it can only
    // raise the count if the refresh allows more than wanted at once.
    if (arrived_++ < wanted_) {
      // Wakes earlier waiters so they recheck the count; the 10s bound lets a too-low limit fail
      // instead of hanging.
      arrivals_.notify_all();
      arrivals_.wait_for(lock, 10s, [&] { return arrived_ >= wanted_; });
      // Still busy for a moment, so requests beyond the limit would overlap.
      lock.unlock();
      // Sleeps unlocked, so other requests can enter and be counted while this one is still in
      // flight.
      std::this_thread::sleep_for(50ms);
    }
  }
  void leave() {
    std::lock_guard lock(mutex_);
    --in_flight_;
  }
  int max_in_flight() {
    std::lock_guard lock(mutex_);
    return max_in_flight_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrivals_;
  int wanted_;
  int arrived_ = 0, in_flight_ = 0, max_in_flight_ = 0;
};

struct GitLab {
  FakeHttpServer server;
  // Declared after server, so server.base() is ready; only the GitLab host of the defaults is
  // pointed at the fake.
  Hosts hosts = [this] {
    Hosts h = default_hosts();
    h.gitlab = server.base();
    return h;
  }();

  // Counts logged requests whose path starts with the prefix, e.g. all icon downloads under kRaw +
  // "/icons/".
  size_t count(std::string_view path_start) const {
    const auto log = server.requests();
    return std::count_if(log.begin(), log.end(),
                         [&](const HttpTestRequest& r) { return r.path.starts_with(path_start); });
  }
};

std::vector<std::string> folder_names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(RefreshIcons, MirrorsWhatTheCacheLacksSixteenAtATime) {
  TempDir config;
  const fs::path cache = config / kIconCacheFolder;
  write_file(cache / "icon000.png", "kept");        // listed, cached: neither fetched nor replaced
  write_file(cache / "ICON001.PNG", "other case");  // names compare exactly: icon001.png is still fetched
  write_file(cache / "mine.png", "not listed");     // nothing is ever deleted
  // A stale source list that the download must replace.
  write_file(cache / kSourcesListFile, "old'='Old");

  // Page 1: 90 icons and 10 folders (a full page), page 2: 40 icons and a
  // repeat of page 1 (a short page, the last one asked for).
  std::vector<std::pair<std::string, std::string>> page1, page2;
  std::vector<std::string> icons;
  // icon000 to icon089 go on page 1 and icon090 to icon129 on page 2.
  for (int i = 0; i < 130; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "icon%03d.png", i);
    icons.emplace_back(name);
    (i < 90 ? page1 : page2).emplace_back("blob", name);
  }
  for (int i = 0; i < 10; ++i) page1.emplace_back("tree", "folder" + std::to_string(i));
  // A repeated icon005 and a name that climbs out of the folder; neither may add a request.
  page2.emplace_back("blob", "icon005.png");
  page2.emplace_back("blob", "../escape.png");

  // Sixteen requests must arrive together; if refresh allowed fewer at once, the gate would time
  // out.
  Gate gate(16);
  GitLab gitlab;
  gitlab.server.on(std::string(kRaw) + "/sources.txt",
                   [](const HttpTestRequest&) { return HttpTestReply::text("gh1'=' Guitar Hero\n"); });
  // Page "1" gets page1 and any other page gets page2, so a third request would show in the page
  // list below.
  gitlab.server.on(kTree, [&](const HttpTestRequest& r) {
    return HttpTestReply::text(listing(page_of(r) == "1" ? page1 : page2), "application/json");
  });
  for (const auto& name : icons) {
    gitlab.server.on(std::string(kRaw) + "/icons/" + name, [&gate, name](const HttpTestRequest&) {
      gate.enter();
      HttpTestReply reply = HttpTestReply::text("png:" + name, "image/png");
      // icon007 answers 404 and icon008 an empty body, so neither may be cached.
      if (name == "icon007.png") reply = status_reply(404, "missing");
      if (name == "icon008.png") reply.body.clear();
      gate.leave();
      return reply;
    });
  }

  refresh_source_icons(config.path(), gitlab.hosts);

  // Exactly sixteen: the limit is reached and never passed.
  EXPECT_EQ(gate.max_in_flight(), 16);
  EXPECT_EQ(slurp(cache / kSourcesListFile), "gh1'=' Guitar Hero\n");
  EXPECT_EQ(slurp(cache / "icon000.png"), "kept");
  EXPECT_EQ(slurp(cache / "ICON001.PNG"), "other case");
  EXPECT_EQ(slurp(cache / "icon001.png"), "png:icon001.png");
  EXPECT_EQ(slurp(cache / "icon129.png"), "png:icon129.png");
  EXPECT_EQ(slurp(cache / "mine.png"), "not listed");
  EXPECT_FALSE(fs::exists(cache / "icon007.png"));
  EXPECT_FALSE(fs::exists(cache / "icon008.png"));
  // The climbing name is never written outside the cache.
  EXPECT_FALSE(fs::exists(config / "escape.png"));
  // 130 listed, one cached, each fetched once: no temporary files are left.
  EXPECT_EQ(gitlab.count(std::string(kRaw) + "/icons/"), 129u);
  // Four files were there before, plus 129 downloads minus the two failures: 4 + 127 entries.
  EXPECT_EQ(folder_names(cache).size(), 4u + 127u);

  const auto log = gitlab.server.requests();
  std::vector<std::string> pages;
  for (const auto& r : log) {
    EXPECT_EQ(r.header("User-Agent"), "Mozilla/5.0") << r.path;
    if (r.path == kTree) {
      EXPECT_TRUE(r.query.starts_with("ref=master&path=public/icons&per_page=100&page=")) << r.query;
      pages.push_back(page_of(r));
    }
  }
  // Page 1 had 100 entries, a full page, so page 2 was asked. Page 2 had 42, a short page, so
  // listing stopped there.
  EXPECT_EQ(pages, (std::vector<std::string>{"1", "2"}));
}

TEST(RefreshIcons, ListingEndsAtTwentyPagesOrAtTheFirstBadPage) {
  std::vector<std::pair<std::string, std::string>> folders;
  // One hundred folders make a full page that holds no icon.
  for (int i = 0; i < 100; ++i) folders.emplace_back("tree", "f" + std::to_string(i));
  std::vector<std::pair<std::string, std::string>> full_page_with_icon = folders;
  full_page_with_icon.back() = {"blob", "early.png"};

  struct Case {
    const char* what;
    std::function<HttpTestReply(const std::string& page)> tree;
    size_t pages_asked;
    bool early_icon_fetched;
  };
  // Twenty is the page cap when every page is full. A bad page 2 still keeps the icon listed on
  // page 1, while bad JSON on page 1 stops before any download.
  const Case cases[] = {
      {"always full", [&](const std::string&) { return HttpTestReply::text(listing(folders)); }, 20, false},
      {"error on page 2",
       [&](const std::string& page) {
         return page == "1" ? HttpTestReply::text(listing(full_page_with_icon)) : status_reply(500, "oops");
       },
       2, true},
      {"not an array on page 2",
       [&](const std::string& page) {
         return HttpTestReply::text(page == "1" ? listing(full_page_with_icon) : R"({"message":"404"})");
       },
       2, true},
      {"not JSON on page 1", [&](const std::string&) { return HttpTestReply::text("<html>"); }, 1, false},
  };
  for (const auto& c : cases) {
    TempDir config;
    // No handler serves sources.txt here, so the fake server's answer must not overwrite this
    // copy.
    write_file(config / kIconCacheFolder / kSourcesListFile, "old'='Old");
    GitLab gitlab;
    gitlab.server.on(kTree, [&](const HttpTestRequest& r) { return c.tree(page_of(r)); });
    gitlab.server.on(std::string(kRaw) + "/icons/early.png",
                     [](const HttpTestRequest&) { return HttpTestReply::text("early"); });
    refresh_source_icons(config.path(), gitlab.hosts);
    EXPECT_EQ(gitlab.count(kTree), c.pages_asked) << c.what;
    EXPECT_EQ(fs::exists(config / kIconCacheFolder / "early.png"), c.early_icon_fetched) << c.what;
    // The source list answered 404: the cached copy stays.
    EXPECT_EQ(slurp(config / kIconCacheFolder / kSourcesListFile), "old'='Old") << c.what;
  }
}

TEST(RefreshIcons, NothingWithoutACacheFolder) {
  TempDir dir;
  write_file(dir / "config", "a file where the folder would be");
  GitLab gitlab;
  // The config path is a file, so refresh makes no request at all, not even for the source list.
  refresh_source_icons(dir / "config", gitlab.hosts);
  EXPECT_TRUE(gitlab.server.requests().empty());
}

TEST(RefreshIcons, StartReturnsWhileTheRefreshRuns) {
  TempDir config;
  GitLab gitlab;
  std::mutex mutex;
  std::condition_variable released;
  bool go = false;
  // Holds the source list reply until the test sets go, keeping the refresh parked at its first
  // request.
  gitlab.server.on(std::string(kRaw) + "/sources.txt", [&](const HttpTestRequest&) {
    std::unique_lock lock(mutex);
    released.wait_for(lock, 10s, [&] { return go; });
    return HttpTestReply::text("k'='Title\n");
  });
  gitlab.server.on(kTree, [](const HttpTestRequest&) { return HttpTestReply::text("[]"); });

  // Returning here with no listing request yet shows the start call does not wait, and that the
  // source list is asked before the listing.
  start_source_icon_refresh(config.path(), gitlab.hosts);
  // Back here while the repository still holds the first answer.
  EXPECT_EQ(gitlab.count(kTree), 0u);
  {
    std::lock_guard lock(mutex);
    go = true;
  }
  released.notify_all();
  // Let the background refresh finish before the server and folder go away.
  for (int i = 0; i < 1000 && gitlab.count(kTree) == 0; ++i) std::this_thread::sleep_for(10ms);
  // Once released, the listing is asked exactly once and the new list replaces the cache file.
  EXPECT_EQ(gitlab.count(kTree), 1u);
  EXPECT_EQ(slurp(config / kIconCacheFolder / kSourcesListFile), "k'='Title\n");
}
