/*
 * Tests the library, setlist, download registry and state-notice commands against an AppState over
 * a temporary config folder, calling them through find_command and run_command. App records each
 * event as its name, a space and its payload so scan progress can be compared as text, and a test
 * may replace its emit to act in the middle of a scan. Most tests check both the in-memory stores
 * and what load_state reads back, since several commands write only when something changed. The
 * setlist tests cover how save_setlists merges a page's whole list with setlists the store holds
 * that the page never saw.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "commands/dispatch.hpp"
#include "library/library_cache.hpp"
#include "library/state_files.hpp"
#include "support/files.hpp"
#include "support/temp_dir.hpp"

using namespace brevanta;
using test::slurp;
using test::TempDir;
using test::write_file;

namespace {

struct App {
  TempDir dir;
  std::vector<std::string> events;
  EmitEvent emit = [this](std::string_view name, std::string payload) {
    events.push_back(std::string(name) + " " + payload);
  };
  std::unique_ptr<AppState> state = make_app_state(dir.path(), load_state(dir.path()));

  // The default "{}" lets commands without arguments be called by name alone.
  Answer call(const std::string& name, const std::string& args = "{}") {
    CommandContext ctx{*state, emit};
    return run_command(*find_command(name), ctx, args);
  }
  std::string ok(const std::string& name, const std::string& args = "{}") {
    auto a = call(name, args);
    EXPECT_TRUE(a.ok()) << name << ": " << (a.ok() ? "" : a.error());
    return a.ok() ? a.value() : "";
  }
};

// Only id and path are set, the two fields the merges match on.
Song song(std::string id, std::string path) {
  Song s;
  s.id = std::move(id);
  s.path = std::move(path);
  return s;
}

}  // namespace

// With no library folders configured, the scan answers an empty list and emits nothing, and both
// the cached song and the absent library file are left as they were; get_cached_songs ignores the
// extra key.
TEST(LibraryCommands, ScanWithoutFoldersKeepsTheCache) {
  App app;
  app.state->library.replace({song("/old", "/old")});
  EXPECT_EQ(app.ok("scan_library"), "[]");
  EXPECT_TRUE(app.events.empty());
  EXPECT_NE(app.ok("get_cached_songs", R"({"extra":true})").find("\"/old\""), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(app.dir / kLibraryFile));
}

// Configured folders that do not exist count as a scan of zero songs: one progress event with done
// and total 0, and the empty list replaces the cache and is written as "[]".
TEST(LibraryCommands, ScanOfMissingFoldersRewritesAnEmptyLibrary) {
  App app;
  app.state->library.replace({song("/old", "/old")});
  app.ok("set_library_paths", R"({"paths":["/nonexistent/a","/nonexistent/b"]})");
  EXPECT_EQ(app.ok("scan_library"), "[]");
  EXPECT_EQ(app.events, std::vector<std::string>{R"(scan-progress {"done":0,"total":0,"current":""})"});
  EXPECT_EQ(slurp(app.dir / kLibraryFile), "[]");
  EXPECT_EQ(app.ok("get_cached_songs"), "[]");
}

// The song.ini fields become the song's name and artist, the scan's answer equals what
// get_cached_songs returns afterwards, and the rewritten file holds the one song.
TEST(LibraryCommands, ScanReplacesTheCacheAndFile) {
  App app;
  TempDir lib;
  write_file(lib / "Artist - Title/song.ini", "name = Title\nartist = Artist\n");
  app.ok("set_library_paths", "{\"paths\":[\"" + lib.path().string() + "\"]}");
  const std::string songs = app.ok("scan_library");
  EXPECT_NE(songs.find("\"name\":\"Title\""), std::string::npos);
  EXPECT_EQ(app.ok("get_cached_songs"), songs);
  auto reread = load_state(app.dir.path());
  ASSERT_EQ(reread.library.size(), 1u);
  EXPECT_EQ(reread.library[0].artist, "Artist");
}

// merge_songs_by_id removes every entry with an incoming id, both copies of "a" here, and appends
// the incoming songs at the end, giving b, c, a:/p2. merge_song_by_path does the same by path, so
// "new" replaces b at /q and moves to the end.
TEST(LibraryCache, Merges) {
  App app;
  app.state->library.replace({song("a", "/p"), song("b", "/q"), song("a", "/p"), song("c", "/r")});
  ASSERT_TRUE(merge_songs_by_id(*app.state, {song("a", "/p2")}).ok());
  auto ids = [&] {
    std::vector<std::string> out;
    for (const auto& s : app.state->library.copy()) out.push_back(s.id + ":" + s.path);
    return out;
  };
  EXPECT_EQ(ids(), (std::vector<std::string>{"b:/q", "c:/r", "a:/p2"}));
  ASSERT_TRUE(merge_song_by_path(*app.state, song("new", "/q")).ok());
  EXPECT_EQ(ids(), (std::vector<std::string>{"c:/r", "a:/p2", "new:/q"}));
  EXPECT_EQ(load_state(app.dir.path()).library.size(), 3u);
  // An empty merge writes nothing.
  std::filesystem::remove(app.dir / kLibraryFile);
  ASSERT_TRUE(merge_songs_by_id(*app.state, {}).ok());
  EXPECT_FALSE(std::filesystem::exists(app.dir / kLibraryFile));
}

// The unknown field "x" is dropped, songIds defaults to empty, and rules is kept unchanged when
// sent and left out when absent, both in the answer and in the pretty-printed file. A setlist
// without a name fails the whole list, and an empty list saves as "[]".
TEST(SetlistCommands, RulesKeptAsSentAndAbsentWhenNotGiven) {
  App app;
  EXPECT_EQ(app.ok("get_setlists"), "[]");
  app.ok(
      "save_setlists",
      R"({"setlists":[{"id":"1","name":"Rules","rules":{"match":"all","rules":[{"f":"year","v":1987}]},"x":1},{"id":"2","name":"Plain","songIds":["/a"]}]})");
  EXPECT_EQ(app.ok("get_setlists"),
            R"([{"id":"1","name":"Rules","songIds":[],"rules":{"match":"all","rules":[{"f":"year","v":1987}]}},)"
            R"({"id":"2","name":"Plain","songIds":["/a"]}])");
  EXPECT_EQ(
      slurp(app.dir / kSetlistsFile),
      "[\n  {\n    \"id\": \"1\",\n    \"name\": \"Rules\",\n    \"songIds\": [],\n    \"rules\": {\n"
      "      \"match\": \"all\",\n      \"rules\": [\n        {\n          \"f\": \"year\",\n"
      "          \"v\": 1987\n        }\n      ]\n    }\n  },\n  {\n    \"id\": \"2\",\n    \"name\": \"Plain\",\n"
      "    \"songIds\": [\n      \"/a\"\n    ]\n  }\n]");
  EXPECT_EQ(load_state(app.dir.path()).setlists, app.state->setlists.copy());
  auto bad = app.call("save_setlists", R"({"setlists":[{"id":"1"}]})");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(
      bad.error(),
      "invalid args `setlists` for command `save_setlists`: invalid type: sequence, expected a sequence of Setlist");
  app.ok("save_setlists", R"({"setlists":[]})");
  EXPECT_EQ(slurp(app.dir / kSetlistsFile), "[]");
}

// get_downloaded_md5s drops records whose path is gone and answers the remaining md5s in order,
// the empty one included; both records at kept.sng stay. The file is rewritten only when something
// was pruned, which the second call checks by deleting the file first.
TEST(Registry, PrunesRecordsWhosePathIsGone) {
  App app;
  TempDir lib;
  write_file(lib / "kept.sng", "");
  app.state->downloads.replace({{"m1", (lib / "kept.sng").string(), "u", "chorus", "kept.sng"},
                                {"m2", (lib / "gone").string(), "u", "chorus", "gone.sng"},
                                {"", (lib / "kept.sng").string(), "u", "rhythmverse", "x.zip"}});
  EXPECT_EQ(app.ok("get_downloaded_md5s"), R"(["m1",""])");
  const std::string written = slurp(app.dir / kDownloadsFile);
  EXPECT_EQ(load_state(app.dir.path()).downloads.size(), 2u);
  // Nothing pruned: no rewrite.
  std::filesystem::remove(app.dir / kDownloadsFile);
  EXPECT_EQ(app.ok("get_downloaded_md5s"), R"(["m1",""])");
  EXPECT_FALSE(std::filesystem::exists(app.dir / kDownloadsFile));
  // The rewrite kept the rhythmverse record's fileName.
  EXPECT_NE(written.find("\"fileName\": \"x.zip\""), std::string::npos);
}

// A record is pruned only when its path is missing and lies under a configured library folder that
// itself exists; records under the absent drive folder and under a path in no configured folder
// are kept.
TEST(Registry, RecordsUnderAnAbsentLibraryFolderWait) {
  App app;
  TempDir lib;
  write_file(lib / "kept.sng", "");
  const std::string drive = (lib / "unplugged-drive").string();  // a configured folder that is not there
  app.ok("set_library_paths", "{\"paths\":[\"" + lib.path().string() + "\",\"" + drive + "\"]}");
  app.state->downloads.replace({
      {"present", (lib / "kept.sng").string(), "u", "chorus", ""},
      {"gone-from-present-folder", (lib / "Artist/Gone").string(), "u", "chorus", ""},
      {"on-unplugged-drive", drive + "/Artist/Song", "u", "chorus", ""},
      {"unconfigured-absent-folder", "/nonexistent-mount/Songs/x.sng", "u", "chorus", ""},
  });
  EXPECT_EQ(app.ok("get_downloaded_md5s"), R"(["present","on-unplugged-drive","unconfigured-absent-folder"])");
  EXPECT_EQ(load_state(app.dir.path()).downloads.size(), 3u);
}

// A download finishing while the scan reads its candidates: the scan's last
// progress event comes after every read and before the scan stores its result.
TEST(LibraryCommands, SongsMergedDuringAScanSurviveIt) {
  App app;
  TempDir lib;
  write_file(lib / "Scanned/song.ini", "name = Scanned\n");
  write_file(lib / "Deleted meanwhile/song.ini", "name = Deleted\n");
  app.ok("set_library_paths", "{\"paths\":[\"" + lib.path().string() + "\"]}");
  app.ok("scan_library");
  const std::string deleted = (lib / "Deleted meanwhile").string();
  // Replacing App's recorder after the first scan makes the second scan's last progress event,
  // done 2 of 2, the point where a concurrent change is simulated.
  app.emit = [&](std::string_view, std::string payload) {
    if (payload.find("\"done\":2,\"total\":2") == std::string::npos) return;
    ASSERT_TRUE(merge_songs_by_id(*app.state, {song("downloaded", "/downloads/Downloaded")}).ok());
    // delete_song: the folder goes, then its song.
    std::filesystem::remove_all(deleted);
    app.state->library.with(
        [&](std::vector<Song>& songs) { std::erase_if(songs, [&](const Song& s) { return s.path == deleted; }); });
  };
  const std::string answer = app.ok("scan_library");
  auto paths = [](const std::vector<Song>& songs) {
    std::vector<std::string> out;
    for (const auto& s : songs) out.push_back(s.path);
    return out;
  };
  const std::vector<std::string> expected{(lib / "Scanned").string(), "/downloads/Downloaded"};
  // The scan's result keeps the merged song and loses the deleted one, although the scan had read
  // the deleted folder; memory, the file and the scan's answer all agree.
  EXPECT_EQ(paths(app.state->library.copy()), expected);
  EXPECT_EQ(paths(load_state(app.dir.path()).library), expected);
  EXPECT_EQ(answer, app.ok("get_cached_songs"));
}

// One bad entry makes the whole setlists file unreadable: it loads as no setlists and yields one
// notice, which take_state_notices hands out once. The file stays where it is until the first save
// sets it aside under a setlists.unreadable- name and then writes the new list.
TEST(StateNotices, UnreadableStateFileIsSetAsideBeforeTheFirstSaveAndNoticedOnce) {
  TempDir config;
  const std::string bad = R"([{"id":"1","name":"Kept","songIds":[]},{"id":"2","name":7}])";
  write_file(config / kSetlistsFile, bad);
  auto state = make_app_state(config.path(), load_state(config.path()));
  EmitEvent emit = [](std::string_view, std::string) {};
  CommandContext ctx{*state, emit};
  auto call = [&](const char* name, const std::string& args) {
    auto answer = run_command(*find_command(name), ctx, args);
    EXPECT_TRUE(answer.ok()) << name;
    return answer.ok() ? answer.value() : "";
  };
  auto set_aside = [&] {
    std::vector<std::filesystem::path> out;
    for (const auto& e : std::filesystem::directory_iterator(config.path()))
      if (e.path().filename().string().starts_with("setlists.unreadable-")) out.push_back(e.path());
    return out;
  };

  const std::string notices = call("take_state_notices", "{}");
  EXPECT_NE(
      notices.find("setlists.json in " + config.path().string() + " could not be read (an entry has a wrong type"),
      std::string::npos)
      << notices;
  EXPECT_EQ(call("take_state_notices", "{}"), "[]");
  EXPECT_EQ(call("get_setlists", "{}"), "[]");
  EXPECT_TRUE(set_aside().empty());  // reading alone leaves the file where it is
  EXPECT_EQ(slurp(config / kSetlistsFile), bad);

  call("save_setlists", R"({"setlists":[{"id":"3","name":"New"}]})");
  const auto aside = set_aside();
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(slurp(aside[0]), bad);
  EXPECT_EQ(load_state(config.path()).setlists.size(), 1u);

  // Another writer leaves a bad file while this process runs: set aside again, noticed.
  write_file(config / kSetlistsFile, "{ not json");
  call("save_setlists", R"({"setlists":[{"id":"4","name":"Newer"}]})");
  EXPECT_EQ(set_aside().size(), 2u);
  EXPECT_NE(call("take_state_notices", "{}")
                .find("could not be read (it is not valid JSON); it was kept as setlists.unreadable-"),
            std::string::npos);
}

// The window's pages save their whole list; a setlist a script added meanwhile
// (merged into the store by an earlier save) must survive their later saves.
TEST(SetlistCommands, PagesSavingTheirWholeListKeepSetlistsTheyNeverSaw) {
  // The script saves through its own AppState over the same folder. The window's saves never list
  // s yet keep it, while a, which the window dropped, is removed; the page's setlists come first,
  // then those it never saw.
  App window;
  EXPECT_EQ(window.ok("get_setlists"), "[]");
  {
    auto script = make_app_state(window.dir.path(), load_state(window.dir.path()));
    script->setlists.replace({{"s", "From a script", {}, std::nullopt}});
    ASSERT_TRUE(save_setlists(*script).ok());
  }
  window.ok("save_setlists", R"({"setlists":[{"id":"a","name":"A"}]})");
  window.ok("save_setlists", R"({"setlists":[{"id":"a","name":"A"},{"id":"b","name":"B"}]})");
  window.ok("save_setlists", R"({"setlists":[{"id":"b","name":"B"}]})");
  std::vector<std::string> ids;
  for (const auto& s : load_state(window.dir.path()).setlists) ids.push_back(s.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"b", "s"}));
}

// delete_song takes the song out of the stored setlists; the pages then delete
// one of them and send the rest as they knew them.
TEST(SetlistCommands, PagesDeletingASetlistTheStoreChangedRemovesIt) {
  // The page's copy of b still lists /x, yet the saved b holds only /y, so the store's removal
  // wins over the stale list, and a, which the store had also changed, is still deleted because
  // the page left it out.
  App window;
  window.ok("save_setlists",
            R"({"setlists":[{"id":"a","name":"A","songIds":["/x"]},{"id":"b","name":"B","songIds":["/x","/y"]}]})");
  window.state->setlists.with([](std::vector<Setlist>& lists) {
    for (auto& l : lists) std::erase(l.songIds, "/x");
  });
  window.ok("save_setlists", R"({"setlists":[{"id":"b","name":"B","songIds":["/x","/y"]}]})");
  EXPECT_EQ(load_state(window.dir.path()).setlists, (std::vector<Setlist>{{"b", "B", {"/y"}, std::nullopt}}));
}
