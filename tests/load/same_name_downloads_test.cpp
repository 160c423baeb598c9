// Two charts of the same name downloading into one folder at the same time
// (the queue runs three at once) must not share a temporary file.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <set>
#include <thread>

#include "chorus/service_app.hpp"
#include "support/files.hpp"
#include "support/sng_packer.hpp"

using namespace brevanta;
using namespace brevanta::test;
namespace fs = std::filesystem;

namespace {

std::string chart(const std::string& name) {
  SngPack pack;
  pack.metadata = {{"name", name}};
  pack.members = {{"notes.chart", "[Song]\n{\n}\n"}, {"song.ogg", std::string(60000, name[0])}};
  return pack_sng(pack);
}

}  // namespace

TEST(SameNameDownloads, RunningTogetherEachKeepTheirOwnFile) {
  FakeHttpServer server;
  ScopedEnv files("BREVANTA_CHORUS_FILES", server.base());
  const std::string a = chart("Alpha"), b = chart("Bravo");
  std::atomic<int> arrived{0};
  auto both_then = [&](const std::string& body) {
    return [&arrived, &body](const HttpTestRequest&) {
      // Neither answer starts before both requests are in, so the bodies overlap.
      ++arrived;
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (arrived < 2 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      HttpTestReply reply = HttpTestReply::text(body, "application/octet-stream");
      reply.piece = 2048;
      return reply;
    };
  };
  server.on("/aaa.sng", both_then(a));
  server.on("/bbb.sng", both_then(b));
  ServiceApp app;
  TempDir lib;
  // Left by an earlier failed download: not in use, so it is taken over.
  write_file(lib / "Song.sng.part", std::string(100000, 'x'));

  auto download = [&](const std::string& md5) {
    return app.call("download_chart", "{\"md5\":\"" + md5 + "\",\"filename\":\"Song\",\"destDir\":" +
                                          json_text(lib.path().string()) + ",\"noVideo\":false}");
  };
  Answer first = fail(""), second = fail("");
  std::thread one([&] { first = download("aaa"); });
  std::thread two([&] { second = download("bbb"); });
  one.join();
  two.join();
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_TRUE(second.ok()) << second.error();

  std::map<std::string, std::string> by_name;
  for (const auto& song : app.state->library.copy()) by_name[song.name] = song.path;
  ASSERT_EQ(by_name.size(), 2u);
  EXPECT_EQ(slurp(by_name["Alpha"]), a);
  EXPECT_EQ(slurp(by_name["Bravo"]), b);
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(lib.path())) names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"Song.sng", "Song (2).sng"}));
}
