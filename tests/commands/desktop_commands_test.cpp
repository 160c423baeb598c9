/*
 * Tests the desktop commands open_url, open_song_path and delete_song, plus host_open, by running
 * them through find_command and run_command against an application state kept in a temporary
 * folder. FakeOpener puts a shell script named xdg-open in front of PATH, so an open is seen as
 * the argument count, the arguments and the environment the script wrote down, and no real program
 * starts. The delete tests seed the library, setlists, downloads and settings stores, then check
 * both the file system and what load_state reads back, so each assertion covers memory and the
 * saved state files at once.
 */
#include "commands/desktop_commands.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "commands/dispatch.hpp"
#include "library/state_files.hpp"
#include "support/files.hpp"
#include "support/temp_dir.hpp"

using namespace brevanta;
using test::slurp;
using test::TempDir;
using test::write_file;

namespace {

// A fake xdg-open first on PATH that records its arguments and environment.
class FakeOpener {
 public:
  // PATH is saved before the script folder is put in front of it so the destructor can put it
  // back; an unset PATH is kept as the empty string.
  FakeOpener() : old_path_(std::getenv("PATH") ? std::getenv("PATH") : "") {
    // The script writes its argument count and then each argument on its own line to args.tmp,
    // dumps its environment to env.tmp, and only then renames args.tmp to args, so once args
    // exists both files are complete. For one argument the file reads "1\n<arg>\n", the form every
    // test compares against.
    write_file(dir_ / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" + (dir_ / "args.tmp").string() +
                                      "\"\nenv > \"" + (dir_ / "env.tmp").string() + "\"\nmv \"" +
                                      (dir_ / "args.tmp").string() + "\" \"" + (dir_ / "args").string() + "\"\n");
    // The opener cannot run the script unless it is executable; owner_all gives the owner read,
    // write and execute.
    std::filesystem::permissions(dir_ / "xdg-open", std::filesystem::perms::owner_all);
    ::setenv("PATH", (dir_.path().string() + ":" + old_path_).c_str(), 1);
  }
  // Only PATH is restored here; dir_ is destroyed after this body runs.
  ~FakeOpener() { ::setenv("PATH", old_path_.c_str(), 1); }

  // The opener may still be running when the command answers, so this polls for the renamed args
  // file, up to 200 tries of 10 ms each, about two seconds.
  std::string args() {
    for (int i = 0; i < 200 && !std::filesystem::exists(dir_ / "args"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return slurp(dir_ / "args");
  }
  // No wait here: env.tmp is written before args is renamed, so call this after args().
  std::string env() { return slurp(dir_ / "env.tmp"); }

 private:
  TempDir dir_;
  std::string old_path_;
};

// Events are dropped, and call dereferences find_command's result without a check, so name must be
// a registered command.
struct App {
  TempDir dir;
  EmitEvent emit = [](std::string_view, std::string) {};
  std::unique_ptr<AppState> state = make_app_state(dir.path(), load_state(dir.path()));
  Answer call(const std::string& name, const std::string& args) {
    CommandContext ctx{*state, emit};
    return run_command(*find_command(name), ctx, args);
  }
};

// Wraps a path in double quotes to form a JSON string; nothing is escaped, so the paths used must
// hold no quote or backslash.
std::string quoted(const std::filesystem::path& p) { return "\"" + p.string() + "\""; }

}  // namespace

TEST(DesktopCommands, OpenUrlChecksTheScheme) {
  App app;
  for (const char* bad : {"HTTP://example.com", "ftp://example.com", "http:/", "example.com", ""}) {
    auto a = app.call("open_url", std::string(R"({"url":")") + bad + "\"}");
    ASSERT_FALSE(a.ok());
    EXPECT_EQ(a.error(), "Invalid URL");
  }
  FakeOpener opener;
  EXPECT_TRUE(app.call("open_url", R"({"url":"http://"})").ok());
  EXPECT_EQ(opener.args(), "1\nhttp://\n");
}

// The variables are set in the test process before any opener starts; the script's env dump shows
// LD_LIBRARY_PATH and GST_PLUGIN_PATH removed while an unrelated variable passes through, and a
// path holding a space still arrives as one argument.
TEST(DesktopCommands, OpenerGetsOneArgumentAndACleanedEnvironment) {
  App app;
  TempDir lib;
  write_file(lib / "Folder/pack one.sng", "x");
  ::setenv("LD_LIBRARY_PATH", "/evil", 1);
  ::setenv("GST_PLUGIN_PATH", "/evil", 1);
  ::setenv("BREVANTA_KEEP_ME", "yes", 1);
  {
    FakeOpener opener;
    ASSERT_TRUE(app.call("open_song_path", "{\"path\":" + quoted(lib / "Folder/pack one.sng") + "}").ok());
    // Given a file, the opener receives its parent folder, not the file.
    EXPECT_EQ(opener.args(), "1\n" + (lib / "Folder").string() + "\n");
    const std::string env = opener.env();
    EXPECT_EQ(env.find("LD_LIBRARY_PATH"), std::string::npos);
    EXPECT_EQ(env.find("GST_PLUGIN_PATH"), std::string::npos);
    EXPECT_NE(env.find("BREVANTA_KEEP_ME=yes"), std::string::npos);
  }
  {
    // A new FakeOpener gives a fresh folder, so args() waits for this call instead of reading the
    // previous call's file.
    FakeOpener opener;
    ASSERT_TRUE(app.call("open_song_path", "{\"path\":" + quoted(lib / "Folder/../Folder") + "}").ok());
    // The ".." is resolved before opening, so the opener gets the same folder string as for the
    // file above.
    EXPECT_EQ(opener.args(), "1\n" + (lib / "Folder").string() + "\n");
  }
  ::unsetenv("LD_LIBRARY_PATH");
  ::unsetenv("GST_PLUGIN_PATH");
  ::unsetenv("BREVANTA_KEEP_ME");
}

// The error texts separate three kinds: not an absolute local path (URL schemes, an option-like
// string, a relative path, the empty string), a path that does not exist with the system error
// appended, and something that exists but is neither file nor folder.
TEST(DesktopCommands, OpenSongPathOpensOnlyExistingLocalFilesAndFolders) {
  App app;
  TempDir lib;
  // mkfifo makes a path that exists but is neither a regular file nor a folder, which gives the
  // last case.
  ASSERT_EQ(::mkfifo((lib / "fifo").c_str(), 0600), 0);
  FakeOpener opener;
  struct Case {
    std::string path, error;
  } cases[] = {
      {"file:///etc", "Could not open file:///etc: not a local file or folder"},
      {"smb://host/share", "Could not open smb://host/share: not a local file or folder"},
      {"javascript:alert(1)", "Could not open javascript:alert(1): not a local file or folder"},
      {"--help", "Could not open --help: not a local file or folder"},
      {"Folder/song.ini", "Could not open Folder/song.ini: not a local file or folder"},
      {"", "Could not open : not a local file or folder"},
      {"/no/such/path; rm -rf ~", "Could not open /no/such/path; rm -rf ~: No such file or directory (os error 2)"},
      {(lib / "fifo").string(), "Could not open " + (lib / "fifo").string() + ": not a file or folder"},
  };
  for (const auto& c : cases) {
    const auto answer = app.call("open_song_path", "{\"path\":" + quoted(std::filesystem::path(c.path)) + "}");
    ASSERT_FALSE(answer.ok()) << c.path;
    EXPECT_EQ(answer.error(), c.error);
  }
  // Nothing was started for any of them; the next open is the first.
  ASSERT_TRUE(app.call("open_song_path", "{\"path\":" + quoted(lib.path()) + "}").ok());
  EXPECT_EQ(opener.args(), "1\n" + lib.path().string() + "\n");
}

// host_open is called directly with PATH set to a folder that does not exist, so xdg-open cannot
// be found and the error is the system text in the "<message> (os error N)" form. PATH is put back
// before the assertions so a failing ASSERT cannot leave it changed.
TEST(DesktopCommands, MissingOpenerGivesTheSystemError) {
  const std::string old_path = std::getenv("PATH");
  ::setenv("PATH", "/nonexistent", 1);
  auto status = host_open("/tmp");
  ::setenv("PATH", old_path.c_str(), 1);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "No such file or directory (os error 2)");
}

// Deleting the pack file removes both library entries whose path is that file and the download
// record that points at it, while setlists keep a.id, which is not a path. Deleting the song
// folder then removes both copies of f.id, which equals the folder's path.
TEST(DesktopCommands, DeleteSongTrashesAndForgetsEverywhere) {
  App app;
  TempDir lib;
  const auto pack = lib / "pack_con";
  const auto folder = lib / "Song";
  write_file(pack, "CON ");
  write_file(folder / "song.ini", "");
  Song a, b, f;
  a.id = pack.string() + "|a", a.path = pack.string();
  b.id = pack.string() + "|b", b.path = pack.string();
  f.id = f.path = folder.string();
  app.state->library.replace({a, f, b});
  app.state->setlists.replace({{"1", "S", {a.id, f.id, f.id, "other"}, std::nullopt}});
  app.state->downloads.replace({{"", pack.string(), "u", "rhythmverse", "p"}, {"m", "/elsewhere", "u", "chorus", "x"}});
  // lib must be among the library paths, or delete_song refuses the path as lying outside them.
  app.state->settings.with([&](Settings& s) { s.libraryPaths = {lib.path().string()}; });

  ASSERT_TRUE(app.call("delete_song", "{\"path\":" + quoted(pack) + "}").ok());
  EXPECT_FALSE(std::filesystem::exists(pack));
  // Reloading from disk makes the checks cover what delete_song saved, not only memory.
  auto loaded = load_state(app.dir.path());
  ASSERT_EQ(loaded.library.size(), 1u);
  EXPECT_EQ(loaded.library[0].id, f.id);
  EXPECT_EQ(loaded.setlists[0].songIds, (std::vector<std::string>{a.id, f.id, f.id, "other"}));
  // The record at /elsewhere stays; only the one at the deleted pack goes.
  ASSERT_EQ(loaded.downloads.size(), 1u);

  ASSERT_TRUE(app.call("delete_song", "{\"path\":" + quoted(folder) + "}").ok());
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_EQ(load_state(app.dir.path()).setlists[0].songIds, (std::vector<std::string>{a.id, "other"}));
  // It went to the trash, where the user can restore it.
  const auto trash = std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "Trash/files";
  EXPECT_TRUE(std::filesystem::exists(trash / "pack_con"));
  EXPECT_TRUE(std::filesystem::exists(trash / "Song/song.ini"));
}

// A path inside a library folder that does not exist fails with the "Could not delete: " prefix,
// and none of the three state files is created, so nothing was saved.
TEST(DesktopCommands, DeleteOfAMissingPathChangesNothing) {
  App app;
  TempDir lib;
  app.state->settings.with([&](Settings& s) { s.libraryPaths = {lib.path().string()}; });
  auto a = app.call("delete_song", "{\"path\":" + quoted(lib / "Gone/song") + "}");
  ASSERT_FALSE(a.ok());
  EXPECT_TRUE(a.error().starts_with("Could not delete: ")) << a.error();
  EXPECT_FALSE(std::filesystem::exists(app.dir / kLibraryFile));
  EXPECT_FALSE(std::filesystem::exists(app.dir / kSetlistsFile));
  EXPECT_FALSE(std::filesystem::exists(app.dir / kDownloadsFile));
}

// The settings hold three library paths, one with a trailing slash and one a symlink to Real, plus
// a download folder. Each case is a folder that is, holds or resolves to one of them, or lies
// outside them all, and each is refused with its own reason.
TEST(DesktopCommands, DeleteNeverTakesALibraryFolderOrAnythingOutsideThem) {
  App app;
  TempDir root;
  for (const char* folder : {"Lib/Song", "Other/Nested/Song", "Downloads/Pack", "Real/Song", "Elsewhere/Song"})
    write_file(root / folder / "song.ini", "");
  std::filesystem::create_directory_symlink(root / "Real", root / "LinkedLib");
  app.state->settings.with([&](Settings& s) {
    s.libraryPaths = {(root / "Lib").string(), (root / "Other/Nested/").string(), (root / "LinkedLib").string()};
    s.downloadPath = (root / "Downloads").string();
  });
  const std::string r = root.path().string();
  const std::string library = ": it is a library folder or holds one";
  struct Case {
    std::string path, reason;
  } cases[] = {
      {r + "/Lib", library},
      {r + "/Lib/", library},
      {r + "/Lib/Song/..", library},
      {r + "/Other", library},
      {r + "/Other/Nested", library},
      {r, library},
      {"/", ": not a song in a library folder"},
      {r + "/Real", library},  // the resolved form of a linked library folder
      {r + "/Downloads", ": it is the download folder or holds it"},
      {r + "/Elsewhere/Song", ": it is outside the library and download folders"},
      {"Lib/Song", ": not a song in a library folder"},
  };
  for (const auto& c : cases) {
    const auto answer = app.call("delete_song", "{\"path\":" + quoted(std::filesystem::path(c.path)) + "}");
    ASSERT_FALSE(answer.ok()) << c.path;
    // The message repeats the path as sent, so "/Lib/" and "/Lib/Song/.." appear there unresolved.
    EXPECT_EQ(answer.error(), "Could not delete " + c.path + c.reason);
  }
  for (const char* folder : {"Lib/Song", "Other/Nested/Song", "Downloads/Pack", "Real/Song", "Elsewhere/Song"})
    EXPECT_TRUE(std::filesystem::exists(root / folder / "song.ini")) << folder;
  // Every refusal came before anything was saved, so the library file was never written.
  EXPECT_FALSE(std::filesystem::exists(app.dir / kLibraryFile));
  // Songs inside any of them, through a link too, still go.
  for (const char* song : {"Lib/Song", "Other/Nested/Song", "Downloads/Pack", "LinkedLib/Song"}) {
    EXPECT_TRUE(app.call("delete_song", "{\"path\":" + quoted(root / song) + "}").ok()) << song;
    EXPECT_FALSE(std::filesystem::exists(root / song)) << song;
  }
}

// Before anything goes to the trash, delete_song checks that the state files can be written. Three
// blockers are tried in turn, a folder where the setlists file belongs, a read-only config folder
// and a missing config folder, and each must fail with the song still on disk.
TEST(DesktopCommands, DeleteChecksTheStateFilesCanBeSavedBeforeTrashing) {
  App app;
  TempDir lib;
  write_file(lib / "Song/song.ini", "");
  app.state->settings.with([&](Settings& s) { s.libraryPaths = {lib.path().string()}; });
  app.state->setlists.replace({{"1", "S", {(lib / "Song").string()}, std::nullopt}});
  const std::string args = "{\"path\":" + quoted(lib / "Song") + "}";

  std::filesystem::create_directory(app.dir / kSetlistsFile);
  auto answer = app.call("delete_song", args);
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), "Could not delete: " + (app.dir / kSetlistsFile).string() + " is not a file");
  EXPECT_TRUE(std::filesystem::exists(lib / "Song/song.ini"));
  std::filesystem::remove(app.dir / kSetlistsFile);

  // Root is not held back by directory permission bits, so the read-only case runs only for other
  // users.
  if (::geteuid() != 0) {
    std::filesystem::permissions(app.dir.path(),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    answer = app.call("delete_song", args);
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(), "Could not delete: the folder " + app.dir.path().string() +
                                  " cannot be written: Permission denied (os error 13)");
    EXPECT_TRUE(std::filesystem::exists(lib / "Song/song.ini"));
    // Write permission is given back so the next step and the temporary folder's removal can
    // proceed.
    std::filesystem::permissions(app.dir.path(), std::filesystem::perms::owner_all);
  }
  std::filesystem::remove_all(app.dir.path());
  answer = app.call("delete_song", args);
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), "Could not delete: the folder " + app.dir.path().string() +
                                " cannot be written: No such file or directory (os error 2)");
  EXPECT_TRUE(std::filesystem::exists(lib / "Song/song.ini"));
  // The in-memory setlist still holds the song, so a refused delete leaves memory unchanged too.
  EXPECT_EQ(app.state->setlists.copy()[0].songIds.size(), 1u);
}
