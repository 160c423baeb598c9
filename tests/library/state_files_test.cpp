#include "library/state_files.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <future>
#include <thread>

#include "core/files.hpp"

#include "library/config_dir.hpp"
#include "support/files.hpp"
#include "support/temp_dir.hpp"

using namespace brevanta;
using test::slurp;
using test::TempDir;
using test::write_file;

namespace {

Settings read_settings_file(const std::filesystem::path& dir) {
  return read_state_file<Settings>(dir, kSettingsFile, read_settings, Settings{});
}

std::string pretty_settings(const Settings& s) {
  return json::pretty([&](json::Pretty& w) { write_settings(w, s); });
}

}  // namespace

TEST(ConfigDir, Resolution) {
  struct Case {
    ConfigEnv env;
    std::string expected;  // empty: fails
  } cases[] = {
      {{"/xdg", "/home/u", "/db"}, "/xdg/com.brevanta.app"},
      {{"relative/xdg", "/home/u", "/db"}, "/home/u/.config/com.brevanta.app"},
      {{"", "/home/u", "/db"}, "/home/u/.config/com.brevanta.app"},
      {{std::nullopt, std::nullopt, "/db"}, "/db/.config/com.brevanta.app"},
      {{std::nullopt, "", "/db"}, "/db/.config/com.brevanta.app"},
      {{std::nullopt, std::nullopt, std::nullopt}, ""},
  };
  for (const auto& c : cases) {
    auto dir = resolve_config_dir(c.env);
    if (c.expected.empty()) {
      EXPECT_FALSE(dir.ok());
    } else {
      ASSERT_TRUE(dir.ok());
      EXPECT_EQ(dir.value().string(), c.expected);
    }
  }
}

TEST(StateFiles, SettingsLayoutIsByteExact) {
  Settings s;
  s.libraryPaths = {"/music/songs"};
  EXPECT_EQ(pretty_settings(s),
            "{\n  \"libraryPaths\": [\n    \"/music/songs\"\n  ],\n  \"downloadPath\": null,\n"
            "  \"previewVolume\": 1.0\n}");
  Settings empty;
  empty.previewVolume = 0.35f;
  empty.downloadPath = "/d";
  EXPECT_EQ(pretty_settings(empty),
            "{\n  \"libraryPaths\": [],\n  \"downloadPath\": \"/d\",\n  \"previewVolume\": 0.35\n}");
}

TEST(StateFiles, FloatTexts) {
  EXPECT_EQ(json::float_text(1.0f), "1.0");
  EXPECT_EQ(json::float_text(0.0f), "0.0");
  EXPECT_EQ(json::float_text(0.35f), "0.35");
  EXPECT_EQ(json::float_text(0.1f), "0.1");
  EXPECT_EQ(json::float_text(1e-7f), "1e-07");
  EXPECT_EQ(json::float_text(std::numeric_limits<float>::quiet_NaN()), "null");
}

TEST(StateFiles, StrictReadingFallsBackToDefaults) {
  TempDir dir;
  Settings one_folder;
  one_folder.libraryPaths = {"/a"};
  struct Case {
    std::string text;
    Settings expected;
  } cases[] = {
      {R"({"libraryPaths":["/a"]})", one_folder},
      {R"({"libraryPaths":["/a"],"extra":{"x":[1,2]}})", one_folder},
      {R"({"libraryPaths":["/a"],"previewVolume":"loud"})", Settings{}},
      {R"({"libraryPaths":["/a"],"libraryPaths":["/b"]})", Settings{}},
      {R"({"libraryPaths":["/a"]} x)", Settings{}},
      {R"({"libraryPaths":["/a"]}   )", one_folder},
      {R"({"libraryPaths":[1]})", Settings{}},
      {R"([])", Settings{}},
      {"", Settings{}},
      {"{\"libraryPaths\":[\"\xff\"]}", Settings{}},
      {std::string(200000, '[') + std::string(200000, ']'), Settings{}},
      {std::string(100 << 20, ' '), Settings{}},
      {"\x89PNG\r\n\x1a\n\x01\x02\x03 random bytes \xfe\xff", Settings{}},
  };
  for (const auto& c : cases) {
    write_file(dir / kSettingsFile, c.text);
    EXPECT_EQ(read_settings_file(dir.path()), c.expected) << c.text.substr(0, 60);
  }
  std::filesystem::remove(dir / kSettingsFile);
  std::filesystem::create_directory(dir / kSettingsFile);
  EXPECT_EQ(read_settings_file(dir.path()), Settings{});
}

TEST(StateFiles, LoadingCreatesTheFolderAndKeepsBadFilesUntouched) {
  TempDir dir;
  const auto config = dir / "nested/com.brevanta.app";
  auto loaded = load_state(config);
  EXPECT_TRUE(std::filesystem::is_directory(config));
  EXPECT_EQ(loaded.settings, Settings{});
  EXPECT_TRUE(loaded.library.empty());

  write_file(config / kLibraryFile, R"([{"id":"a"},{"format":"Ogg"}])");
  write_file(config / kDownloadsFile, R"([{"md5":"x"}])");
  write_file(config / kSetlistsFile, R"([{"id":"1","name":"A"},{"id":"2"}])");
  loaded = load_state(config);
  EXPECT_TRUE(loaded.library.empty());
  EXPECT_TRUE(loaded.downloads.empty());
  EXPECT_TRUE(loaded.setlists.empty());
  EXPECT_EQ(slurp(config / kLibraryFile), R"([{"id":"a"},{"format":"Ogg"}])");
}

TEST(StateFiles, WriteErrorsCarryTheSystemText) {
  TempDir dir;
  auto status = write_state_file(dir / "missing-folder", kSettingsFile, "{}");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "No such file or directory (os error 2)");
  if (::geteuid() != 0) {  // root writes through permissions
    write_file(dir / kSettingsFile, "{}");
    std::filesystem::permissions(dir / kSettingsFile, std::filesystem::perms::owner_read);
    status = write_state_file(dir.path(), kSettingsFile, "{\"x\":1}");
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), "Permission denied (os error 13)");
  }
}

TEST(StateFiles, ConcurrentWritersLeaveOneWholeCopy) {
  TempDir dir;
  std::vector<std::string> payloads;
  for (int t = 0; t < 8; ++t) {
    Settings s;
    s.libraryPaths.assign(2000, std::string(40, static_cast<char>('a' + t)));
    payloads.push_back(pretty_settings(s));
  }
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) ASSERT_TRUE(write_state_file(dir.path(), kSettingsFile, payloads[t]).ok());
    });
  }
  for (auto& th : threads) th.join();
  const std::string final = slurp(dir / kSettingsFile);
  EXPECT_NE(std::find(payloads.begin(), payloads.end(), final), payloads.end());
  // No temporary files are left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(StateFiles, SaveOrdersWritesOfOneFile) {
  TempDir dir;
  auto state = make_app_state(dir.path(), LoadedState{});
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        state->settings.with([&](Settings& s) { s.libraryPaths.push_back(std::to_string(t)); });
        ASSERT_TRUE(save_settings(*state).ok());
      }
    });
  }
  for (auto& th : threads) th.join();
  // The file holds the latest list, not an older copy that lost a race.
  auto on_disk = read_state_file<Settings>(dir.path(), kSettingsFile, read_settings, Settings{});
  EXPECT_EQ(on_disk.libraryPaths.size(), 200u);
}

TEST(StateFiles, KilledWriterLeavesOldOrNewContent) {
  TempDir dir;
  const std::string old_text = pretty_settings(Settings{});
  Settings big;
  big.libraryPaths.assign(20000, std::string(64, 'x'));
  const std::string new_text = pretty_settings(big);
  for (int round = 0; round < 40; ++round) {
    ASSERT_TRUE(write_state_file(dir.path(), kSettingsFile, old_text).ok());
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (;;) {
        (void)write_state_file(dir.path(), kSettingsFile, new_text);
        (void)write_state_file(dir.path(), kSettingsFile, old_text);
      }
    }
    ::usleep(static_cast<useconds_t>(1000 + (round * 997) % 20000));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    const std::string text = slurp(dir / kSettingsFile);
    EXPECT_TRUE(text == old_text || text == new_text) << "round " << round << " size " << text.size();
  }
}

TEST(StateFiles, FifoStateFilesNeitherHangStartUpNorBlockReads) {
  TempDir dir;
  for (const char* name : {kSettingsFile, kLibraryFile, kSetlistsFile, kDownloadsFile}) {
    ASSERT_EQ(::mkfifo((dir / name).c_str(), 0600), 0);
  }
  auto loading = std::async(std::launch::async, [&] { return load_state(dir.path()); });
  if (loading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // Release the blocked reader, FIFO after FIFO, so the test can end; then fail.
    while (loading.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
      for (const char* name : {kSettingsFile, kLibraryFile, kSetlistsFile, kDownloadsFile}) {
        const int fd = ::open((dir / name).c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
      }
    }
    FAIL() << "start-up blocked on a FIFO state file";
  }
  const auto loaded = loading.get();
  EXPECT_EQ(loaded.settings, Settings{});
  EXPECT_TRUE(loaded.setlists.empty());
  const auto read = read_stamped(dir / kSetlistsFile);
  EXPECT_EQ(read.kind, StampedRead::Kind::Refused);
  EXPECT_EQ(read.refusal, "not a regular file");
}

TEST(StateFiles, LinkedStateFileIsWrittenThroughToItsTarget) {
  struct Case {
    const char* what;
    std::function<std::filesystem::path(const std::filesystem::path& real)> link_text;
    bool target_exists;
  } cases[] = {
      {"relative link", [](const auto&) { return std::filesystem::path("../dotfiles/settings.json"); }, true},
      {"absolute link", [](const auto& real) { return real; }, true},
      {"dangling link", [](const auto&) { return std::filesystem::path("../dotfiles/settings.json"); }, false},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const auto config = dir / "config";
    const auto real = dir / "dotfiles/settings.json";
    std::filesystem::create_directories(config);
    std::filesystem::create_directories(real.parent_path());
    if (c.target_exists) write_file(real, pretty_settings(Settings{}));
    std::filesystem::create_symlink(c.link_text(real), config / kSettingsFile);

    auto state = make_app_state(config, load_state(config));
    state->settings.with([](Settings& s) { s.libraryPaths = {"/songs"}; });
    ASSERT_TRUE(save_settings(*state).ok()) << c.what;
    EXPECT_TRUE(std::filesystem::is_symlink(config / kSettingsFile)) << c.what;
    EXPECT_EQ(read_settings_file(config).libraryPaths, std::vector<std::string>{"/songs"}) << c.what;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(real.parent_path()), {}), 1) << c.what;
  }
}
