/*
 * Tests for the state files in the config folder. They cover how the folder is resolved from three
 * environment values and the exact JSON layout of settings. They check that strict reading falls
 * back to whole defaults on any bad input, and that writes stay whole under threads, forked
 * processes, SIGKILL, FIFOs and symlinks. Separate app states saving to one folder must merge with
 * each other's work rather than overwrite it, and merge_records is checked case by case against a
 * common base. The two helpers below wrap the read and write paths, so tests compare whole
 * Settings values or exact text.
 */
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

// Reads settings the way the app does, with a default-constructed Settings as the fallback, so any
// failed read compares equal to Settings{}.
Settings read_settings_file(const std::filesystem::path& dir) {
  return read_state_file<Settings>(dir, kSettingsFile, read_settings, Settings{});
}

// Renders settings to the pretty JSON text that the tests compare byte for byte and also use as
// write payloads.
std::string pretty_settings(const Settings& s) {
  return json::pretty([&](json::Pretty& w) { write_settings(w, s); });
}

}  // namespace

// From the table: an absolute first value is used as is. A relative or empty first value falls
// back to the second value plus ".config". A missing or empty second value falls back to the
// third. With all three missing, resolution fails.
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
      // ASSERT ends the test before value() is read on a failed result.
      ASSERT_TRUE(dir.ok());
      EXPECT_EQ(dir.value().string(), c.expected);
    }
  }
}

// The expected text fixes two-space indentation and the key order libraryPaths, downloadPath,
// previewVolume. It also fixes null for an unset download path, "[]" for an empty list, and a kept
// ".0" on a whole float.
TEST(StateFiles, SettingsLayoutIsByteExact) {
  Settings s;
  s.libraryPaths = {"/music/songs"};
  EXPECT_EQ(pretty_settings(s),
            "{\n  \"libraryPaths\": [\n    \"/music/songs\"\n  ],\n  \"downloadPath\": null,\n"
            "  \"previewVolume\": 1.0\n}");
  // Only libraryPaths stays at its default here, so this checks the empty-array form next to a set
  // path and a fractional volume.
  Settings empty;
  empty.previewVolume = 0.35f;
  empty.downloadPath = "/d";
  EXPECT_EQ(pretty_settings(empty),
            "{\n  \"libraryPaths\": [],\n  \"downloadPath\": \"/d\",\n  \"previewVolume\": 0.35\n}");
}

// Whole values keep ".0". 0.35f and 0.1f come out in their short decimal form, 1e-7f in exponent
// form, and NaN as JSON null.
TEST(StateFiles, FloatTexts) {
  EXPECT_EQ(json::float_text(1.0f), "1.0");
  EXPECT_EQ(json::float_text(0.0f), "0.0");
  EXPECT_EQ(json::float_text(0.35f), "0.35");
  EXPECT_EQ(json::float_text(0.1f), "0.1");
  EXPECT_EQ(json::float_text(1e-7f), "1e-07");
  EXPECT_EQ(json::float_text(std::numeric_limits<float>::quiet_NaN()), "null");
}

// Any input that is not exactly valid, well-typed settings yields the whole default Settings,
// never a partial read. Unknown keys and trailing whitespace are accepted. The rejected inputs
// include a wrong value type, a duplicate key, trailing text, a non-string list element, a
// top-level array, empty text, a 0xFF byte (never valid UTF-8), 200000-deep nesting, a file of 100
// << 20 = 104857600 spaces, and binary bytes.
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
    // Each case overwrites the same file, so nothing from an earlier case can reach the next read.
    write_file(dir / kSettingsFile, c.text);
    // The message shows only the first 60 bytes, since some cases run to hundreds of kilobytes or
    // more.
    EXPECT_EQ(read_settings_file(dir.path()), c.expected) << c.text.substr(0, 60);
  }
  // Swapping the file for a directory of the same name checks that an unreadable path also yields
  // defaults rather than an error.
  std::filesystem::remove(dir / kSettingsFile);
  std::filesystem::create_directory(dir / kSettingsFile);
  EXPECT_EQ(read_settings_file(dir.path()), Settings{});
}

// load_state must create the missing parents, "nested" included, and return defaults for a fresh
// folder. With files whose records lack fields, each whole list loads as empty, and the bad file
// is left byte for byte as it was.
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

// The error text is the system message followed by "(os error N)", where N is the errno: 2 for a
// missing folder, 13 for an unwritable file.
TEST(StateFiles, WriteErrorsCarryTheSystemText) {
  TempDir dir;
  auto status = write_state_file(dir / "missing-folder", kSettingsFile, "{}");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "No such file or directory (os error 2)");
  if (::geteuid() != 0) {  // root writes through permissions
    write_file(dir / kSettingsFile, "{}");
    // Only the file loses write permission while the folder stays writable, and the write is still
    // expected to fail on that file.
    std::filesystem::permissions(dir / kSettingsFile, std::filesystem::perms::owner_read);
    status = write_state_file(dir.path(), kSettingsFile, "{\"x\":1}");
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), "Permission denied (os error 13)");
  }
}

// Eight threads each write their own payload 25 times, 200 writes in all. Each payload is 2000
// strings of 40 copies of one letter from 'a' to 'h'. A torn or interleaved write would therefore
// match no payload. Afterwards the folder must hold only the settings file.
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
    // t is captured by value because the loop variable moves on. An ASSERT inside the lambda
    // returns only from the lambda.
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

// Four threads each push their digit and save after each push, 4 × 50 = 200 entries. If a save
// built from an older list landed after a newer one, the file would hold fewer entries. Requiring
// 200 checks that the last write of the file carries the latest list.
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

// Each round starts from the small default text. A forked child then alternates writing a large
// text (20000 paths of 64 bytes) and the small one until it is killed. The file must be exactly
// one of the two texts, never a mix or a truncation.
TEST(StateFiles, KilledWriterLeavesOldOrNewContent) {
  TempDir dir;
  const std::string old_text = pretty_settings(Settings{});
  Settings big;
  big.libraryPaths.assign(20000, std::string(64, 'x'));
  const std::string new_text = pretty_settings(big);
  // The kill comes after 1000 + (round × 997) % 20000 microseconds. Round 0 waits 1000, round 1
  // waits 1997, and round 21 waits 1937, which spreads kills across about 1–21 ms of the write
  // loop.
  for (int round = 0; round < 40; ++round) {
    ASSERT_TRUE(write_state_file(dir.path(), kSettingsFile, old_text).ok());
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child loops until SIGKILL and never returns into the test framework.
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

// Each state file is a FIFO. A blocking open for reading would wait for a writer, yet load_state
// must finish within 10 seconds with defaults. read_stamped must refuse a FIFO as "not a regular
// file".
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
        // A non-blocking write-open of a FIFO succeeds only while a reader has it open. Closing it
        // at once gives that reader end-of-file, so a hung load can return and the future can be
        // destroyed.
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

// The settings file is a link into a sibling dotfiles folder: a relative link, an absolute link,
// and a relative link to a file not yet created. After a save, the link must still be a link and
// reading through it must give the saved paths. The target folder must hold exactly one entry, so
// the write reached the target and left no temporary file beside it.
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

    // The state loads through the link first, so it starts from the target's content, or from
    // defaults when the link dangles.
    auto state = make_app_state(config, load_state(config));
    state->settings.with([](Settings& s) { s.libraryPaths = {"/songs"}; });
    ASSERT_TRUE(save_settings(*state).ok()) << c.what;
    EXPECT_TRUE(std::filesystem::is_symlink(config / kSettingsFile)) << c.what;
    EXPECT_EQ(read_settings_file(config).libraryPaths, std::vector<std::string>{"/songs"}) << c.what;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(real.parent_path()), {}), 1) << c.what;
  }
}

namespace {

// Builds a song with only id and path set; the tests pass the same text for both.
Song song_at(std::string id, std::string path) {
  Song s;
  s.id = std::move(id);
  s.path = std::move(path);
  return s;
}

// From the checks below, a song's key is its id and path joined by a newline ("/a\n/a"), and a
// download's key is its path ("/c").
template <class T>
std::vector<std::string> keys(const std::vector<T>& list) {
  std::vector<std::string> out;
  for (const auto& r : list) out.push_back(record_key(r));
  return out;
}

}  // namespace

// Two copies of the app on one config folder (a window and a script, say): the
// one started earlier saves from its older copy and must keep the other's work.
TEST(StateFiles, SavesKeepWhatAnotherProcessWroteMeanwhile) {
  // The first state writes a base of songs /a and /b, setlist s0 holding both, and download m. Two
  // states then load that base. The later one adds and saves, then the earlier one removes and
  // saves. Both sides' changes must survive in the files.
  TempDir dir;
  {
    auto first = make_app_state(dir.path(), load_state(dir.path()));
    first->setlists.replace({{"s0", "Old", {"/a", "/b"}, std::nullopt}});
    first->library.replace({song_at("/a", "/a"), song_at("/b", "/b")});
    first->downloads.replace({{"m", "/a", "u", "chorus", "a.sng"}});
    // The first state lives only in this block, so its saves are the base that both later states
    // load.
    ASSERT_TRUE(save_setlists(*first).ok() && save_library(*first).ok() && save_downloads(*first).ok());
  }
  auto earlier = make_app_state(dir.path(), load_state(dir.path()));
  auto later = make_app_state(dir.path(), load_state(dir.path()));

  // The later one saves a setlist, merges a download, records it and changes a setting.
  later->setlists.with([](auto& lists) { lists.push_back({"s1", "New", {"/c"}, std::nullopt}); });
  later->library.with([](auto& songs) { songs.push_back(song_at("/c", "/c")); });
  later->downloads.with([](auto& records) { records.push_back({"n", "/c", "u", "chorus", "c.sng"}); });
  later->settings.with([](Settings& s) { s.downloadPath = "/downloads"; });
  ASSERT_TRUE(save_setlists(*later).ok() && save_library(*later).ok() && save_downloads(*later).ok() &&
              save_settings(*later).ok());

  // The earlier one deletes song /b the way delete_song does, and changes another setting.
  earlier->library.with([](auto& songs) { std::erase_if(songs, [](const Song& s) { return s.path == "/b"; }); });
  earlier->setlists.with([](auto& lists) {
    for (auto& l : lists) std::erase(l.songIds, "/b");
  });
  // Clearing drops record m, which both states had loaded, but must not drop n, which the earlier
  // state never saw, so only /c remains.
  earlier->downloads.with([](auto& records) { records.clear(); });
  earlier->settings.with([](Settings& s) { s.previewVolume = 0.5f; });
  ASSERT_TRUE(save_library(*earlier).ok() && save_setlists(*earlier).ok() && save_downloads(*earlier).ok() &&
              save_settings(*earlier).ok());

  const auto on_disk = load_state(dir.path());
  EXPECT_EQ(keys(on_disk.library), (std::vector<std::string>{"/a\n/a", "/c\n/c"}));
  EXPECT_EQ(on_disk.setlists,
            (std::vector<Setlist>{{"s0", "Old", {"/a"}, std::nullopt}, {"s1", "New", {"/c"}, std::nullopt}}));
  EXPECT_EQ(keys(on_disk.downloads), std::vector<std::string>{"/c"});
  EXPECT_EQ(on_disk.settings.downloadPath, "/downloads");
  EXPECT_EQ(on_disk.settings.previewVolume, 0.5f);
  // The earlier process now holds the merged state too.
  EXPECT_EQ(earlier->setlists.copy(), on_disk.setlists);
  EXPECT_EQ(earlier->settings.copy(), on_disk.settings);
}

// From the cases: records are matched by id against the base. Additions from both sides are kept,
// theirs in their order and then mine. A record deleted on one side goes unless the other side
// changed it. When both sides change one record, mine wins. A record changed on one side and
// deleted on the other is kept with the change.
TEST(StateMerge, RecordsKeepBothSidesChanges) {
  auto list = [](std::initializer_list<std::pair<const char*, const char*>> items) {
    std::vector<Setlist> out;
    for (auto [id, name] : items) out.push_back({id, name, {}, std::nullopt});
    return out;
  };
  auto names = [](const std::vector<Setlist>& l) {
    std::string out;
    for (const auto& s : l) out += s.id + std::string("=") + s.name + " ";
    return out;
  };
  const auto base = list({{"a", "A"}, {"b", "B"}, {"c", "C"}, {"d", "D"}});
  struct Case {
    const char* what;
    std::vector<Setlist> mine, theirs;
    std::string expected;
  } cases[] = {
      {"nothing changed", base, base, "a=A b=B c=C d=D "},
      {"both add", list({{"a", "A"}, {"b", "B"}, {"c", "C"}, {"d", "D"}, {"m", "M"}}),
       list({{"a", "A"}, {"b", "B"}, {"c", "C"}, {"d", "D"}, {"t", "T"}}), "a=A b=B c=C d=D t=T m=M "},
      {"each deletes one", list({{"b", "B"}, {"c", "C"}, {"d", "D"}}), list({{"a", "A"}, {"b", "B"}, {"c", "C"}}),
       "b=B c=C "},
      {"each renames one", list({{"a", "A2"}, {"b", "B"}, {"c", "C"}, {"d", "D"}}),
       list({{"a", "A"}, {"b", "B3"}, {"c", "C"}, {"d", "D"}}), "a=A2 b=B3 c=C d=D "},
      {"both rename one: mine wins", list({{"a", "Mine"}, {"b", "B"}, {"c", "C"}, {"d", "D"}}),
       list({{"a", "Theirs"}, {"b", "B"}, {"c", "C"}, {"d", "D"}}), "a=Mine b=B c=C d=D "},
      {"a change outlives the other side's delete", list({{"a", "A2"}, {"b", "B"}, {"c", "C"}}),
       list({{"b", "B"}, {"c", "C"}, {"d", "D4"}}), "b=B c=C d=D4 a=A2 "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(names(merge_records(prints_of(base), c.mine, c.theirs)), c.expected) << c.what;
  }
}

// Three forked processes each load the folder, then append and save 30 setlists with ids like
// "2-29", 3 × 30 = 90. Every save must merge with what the others wrote meanwhile, so all 90
// remain at the end.
TEST(StateFiles, ConcurrentProcessesAddingSetlistsLoseNone) {
  TempDir dir;
  constexpr int kChildren = 3, kEach = 30;
  std::vector<pid_t> children;
  for (int c = 0; c < kChildren; ++c) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      auto state = make_app_state(dir.path(), load_state(dir.path()));
      for (int i = 0; i < kEach; ++i) {
        const std::string id = std::to_string(c) + "-" + std::to_string(i);
        state->setlists.with([&](auto& lists) { lists.push_back({id, id, {}, std::nullopt}); });
        // _exit skips the test framework's teardown in the child, and status 1 tells the parent
        // that a save failed.
        if (!save_setlists(*state).ok()) ::_exit(1);
      }
      ::_exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(load_state(dir.path()).setlists.size(), static_cast<size_t>(kChildren * kEach));
}
