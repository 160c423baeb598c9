/*
 * Drives the export_setlist command end to end against temporary config and disk directories, then
 * reads the written files back. App builds an AppState from an empty config directory and runs the
 * command with a hand-built JSON argument string. Fixture adds one folder song, one missing id,
 * one .sng file and one package to the library, setlist and download records. The bundle tests
 * unpack the ZIP with read_zip and check member order, timestamps, inner contents and the JSON
 * manifest. The other tests check format choice by name, error texts, and that failures leave the
 * destination as it was with no .part- files behind.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

#include "commands/dispatch.hpp"
#include "library/state_files.hpp"
#include "setlists/zip_reader.hpp"
#include "support/files.hpp"
#include "support/temp_dir.hpp"

using namespace brevanta;
using test::read_zip;
using test::slurp;
using test::TempDir;
using test::write_file;

namespace {

namespace fs = std::filesystem;

// Each App owns two fresh temporary directories, and members are initialised in declaration order,
// so config exists before state is loaded from it and handed to make_app_state.
struct App {
  TempDir config;
  TempDir disk;
  // Events from the command are discarded; the tests look only at the returned Answer and at the
  // files on disk.
  EmitEvent emit = [](std::string_view, std::string) {};
  std::unique_ptr<AppState> state = make_app_state(config.path(), load_state(config.path()));

  Answer export_to(const fs::path& dest, const std::string& format, const std::string& id = "s1") {
    CommandContext ctx{*state, emit};
    const std::string args =
        "{\"setlistId\":\"" + id + "\",\"dest\":\"" + dest.string() + "\",\"format\":\"" + format + "\"}";
    // find_command is dereferenced without a check, so export_setlist must be registered or this
    // line fails.
    return run_command(*find_command("export_setlist"), ctx, args);
  }
};

// Builds a library entry through new_song with an empty second argument, then overwrites the
// fields that the manifest reports; the id is left as new_song sets it.
Song song(const fs::path& path, std::string name, std::string hash, ChartFormat format) {
  Song s = new_song(path.string(), "");
  s.name = std::move(name);
  s.artist = "Artist";
  s.album = "Album";
  s.charter = "Charter";
  s.hash = std::move(hash);
  s.format = format;
  return s;
}

// A setlist of four ids: a folder song, an id no longer in the library, a .sng
// file and a package.
struct Fixture : App {
  fs::path folder = disk / "Artist - One";
  fs::path sng = disk / "two.sng";
  fs::path con = disk / "pack";

  Fixture() {
    // Three files, one of them in a subdirectory, which the first test expects zipped under paths
    // relative to the folder.
    write_file(folder / "song.ini", "[song]\nname = One\n");
    write_file(folder / "notes.chart", "chart");
    write_file(folder / "audio/guitar.ogg", "ogg");
    write_file(sng, "SNGPKG-content");
    // The package file begins with the CON heading and is padded to 70004 bytes; the bundle must
    // copy it byte for byte.
    write_file(con, std::string("CON ") + std::string(70000, 'x'));
    // The second song has an empty hash, which the manifest writes as an empty string.
    state->library.replace({song(folder, "One", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", ChartFormat::Chart),
                            song(sng, "Two", "", ChartFormat::Sng),
                            song(con, "Three", "cccccccccccccccccccccccccccccccc", ChartFormat::Con)});
    // Only the package song gets an id that differs from its path, so the export has to look songs
    // up by id and still reach the file through the song's path.
    state->library.with([&](std::vector<Song>& l) { l[2].id = con.string() + "|three"; });
    // Position 1 is /gone, which is not in the library: the bundle skips it but keeps numbering
    // members by setlist position, which gives songs/0, songs/2 and songs/3.
    state->setlists.replace(
        {Setlist{"s1", "Road Trip", {folder.string(), "/gone", sng.string(), con.string() + "|three"}, std::nullopt}});
    // Two records point at the .sng path; the manifest shows the second record's url, source and
    // file name, not the first's ignored.sng.
    state->downloads.replace({
        DownloadRecord{"", sng.string(), "", "chorus", "ignored.sng"},
        DownloadRecord{"m", sng.string(), "https://files.example/two.sng", "chorus", "Two.sng"},
    });
  }
};

// Reports whether any name in dir contains .part-; an export must leave none behind, whether it
// succeeds or fails.
bool has_leftovers(const fs::path& dir) {
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().filename().string().find(".part-") != std::string::npos) return true;
  }
  return false;
}

}  // namespace

TEST(SetlistBundle, HoldsSongsInSetlistOrderAndTheManifestLast) {
  Fixture app;
  const fs::path dest = app.disk / "out.setlistx";
  ASSERT_TRUE(app.export_to(dest, "setlistx").ok());

  const std::string bytes = slurp(dest);
  const auto members = read_zip(bytes);
  // The missing id produces no member, and setlist.json comes after all the song members.
  EXPECT_EQ(test::names_of(members),
            (std::vector<std::string>{"songs/0.zip", "songs/2.sng", "songs/3.con", "setlist.json"}));
  for (const auto& m : members) {
    // Every member, including the manifest, carries the same fixed time when read in local time,
    // whatever the source files' times are.
    std::tm t{};
    localtime_r(&m.mtime, &t);
    EXPECT_EQ(std::vector<int>({t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec}),
              std::vector<int>({1980, 1, 1, 0, 0, 0}))
        << m.name;
  }
  // Deflate (method 8) and the DOS date 1980-01-01 00:00 in the first local header.
  EXPECT_EQ(bytes.substr(8, 6), std::string("\x08\x00\x00\x00\x21\x00", 6));

  // The folder song is itself a ZIP whose members are listed in name order.
  const auto inner = read_zip(members[0].data);
  EXPECT_EQ(test::names_of(inner), (std::vector<std::string>{"audio/guitar.ogg", "notes.chart", "song.ini"}));
  EXPECT_EQ(inner[1].data, "chart");
  EXPECT_EQ(members[1].data, "SNGPKG-content");
  EXPECT_EQ(members[2].data, slurp(app.con));

  // Two-space indentation, setlist order, and fileName taken from the folder or file name when no
  // download record gives one; bundle names the member holding each song.
  EXPECT_EQ(members[3].data,
            "{\n"
            "  \"version\": 1,\n"
            "  \"name\": \"Road Trip\",\n"
            "  \"songs\": [\n"
            "    {\n"
            "      \"name\": \"One\",\n"
            "      \"artist\": \"Artist\",\n"
            "      \"album\": \"Album\",\n"
            "      \"charter\": \"Charter\",\n"
            "      \"hash\": \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\",\n"
            "      \"downloadUrl\": \"\",\n"
            "      \"source\": \"\",\n"
            "      \"fileName\": \"Artist - One\",\n"
            "      \"bundle\": \"songs/0.zip\"\n"
            "    },\n"
            "    {\n"
            "      \"name\": \"Two\",\n"
            "      \"artist\": \"Artist\",\n"
            "      \"album\": \"Album\",\n"
            "      \"charter\": \"Charter\",\n"
            "      \"hash\": \"\",\n"
            "      \"downloadUrl\": \"https://files.example/two.sng\",\n"
            "      \"source\": \"chorus\",\n"
            "      \"fileName\": \"Two.sng\",\n"
            "      \"bundle\": \"songs/2.sng\"\n"
            "    },\n"
            "    {\n"
            "      \"name\": \"Three\",\n"
            "      \"artist\": \"Artist\",\n"
            "      \"album\": \"Album\",\n"
            "      \"charter\": \"Charter\",\n"
            "      \"hash\": \"cccccccccccccccccccccccccccccccc\",\n"
            "      \"downloadUrl\": \"\",\n"
            "      \"source\": \"\",\n"
            "      \"fileName\": \"pack\",\n"
            "      \"bundle\": \"songs/3.con\"\n"
            "    }\n"
            "  ]\n"
            "}");
  EXPECT_FALSE(has_leftovers(app.disk.path()));
}

// The bundle extension comes from the first bytes of the file, not from its name or ChartFormat: a
// five-byte prefix of SNGPKG, an empty file and a lower-case con heading all fall back to bin.
TEST(SetlistBundle, NamesSongFilesByTheirFirstBytes) {
  struct Case {
    std::string head;
    std::string extension;
  };
  const Case cases[] = {{"SNGPKG", "sng"}, {"PK\x03\x04", "zip"}, {"CON ", "con"}, {"LIVE", "con"},
                        {"PIRS", "con"},   {"SNGPK", "bin"},      {"", "bin"},     {"con ", "bin"}};
  for (const auto& c : cases) {
    // A fresh App for each case, so every export starts from empty state.
    App app;
    const fs::path file = app.disk / "song.file";
    write_file(file, c.head);
    app.state->library.replace({song(file, "S", "", ChartFormat::Sng)});
    app.state->setlists.replace({Setlist{"s1", "S", {file.string()}, std::nullopt}});
    const fs::path dest = app.disk / "out.setlistx";
    // The format name anything still produces a bundle, as every name except the exact setlist and
    // yarg does.
    ASSERT_TRUE(app.export_to(dest, "anything").ok()) << c.extension;
    EXPECT_EQ(read_zip(slurp(dest)).front().name, "songs/0." + c.extension) << c.head;
  }
}

TEST(SetlistBundle, FailuresLeaveTheDestinationUntouched) {
  Fixture app;
  const fs::path dest = app.disk / "out.setlistx";
  write_file(dest, "earlier export");
  // Deleting the folder song's directory makes the export fail while the destination already holds
  // an earlier file.
  fs::remove_all(app.folder);
  const auto gone = app.export_to(dest, "setlistx");
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error(), "Song file not found: " + app.folder.string());
  EXPECT_EQ(slurp(dest), "earlier export");
  EXPECT_FALSE(has_leftovers(app.disk.path()));

  // A destination inside a directory that does not exist fails when the file is created, and the
  // OS error text is appended to the message.
  const auto no_folder = app.export_to(app.disk / "missing/out.setlistx", "setlistx");
  ASSERT_FALSE(no_folder.ok());
  EXPECT_EQ(no_folder.error(), "Cannot create file: No such file or directory (os error 2)");
}

// Only the exact lower-case names select a format: setlist and yarg each give their own layout,
// while SETLIST and the empty string fall back to the ZIP bundle.
TEST(SetlistExport, ChoosesTheFormatByExactName) {
  Fixture app;
  struct Case {
    std::string format;
    std::string starts_with;
  };
  const Case cases[] = {{"setlist", std::string("\xEA\xEC\x33\x01\x01\x00\x00\x00\x20", 9) + "AAAA"},
                        {"yarg", "{\n  \"Author\": \"Brevanta\""},
                        {"SETLIST", "PK\x03\x04"},
                        {"", "PK\x03\x04"}};
  for (const auto& c : cases) {
    // The same destination is reused for every case, and each export replaces the previous one.
    const fs::path dest = app.disk / "out";
    ASSERT_TRUE(app.export_to(dest, c.format).ok()) << c.format;
    EXPECT_TRUE(slurp(dest).starts_with(c.starts_with)) << c.format;
  }
  // The package song is not playable in Clone Hero: one entry only.
  ASSERT_TRUE(app.export_to(app.disk / "ch.setlist", "setlist").ok());
  EXPECT_EQ(slurp(app.disk / "ch.setlist").size(), 8u + 35u);
}

TEST(SetlistExport, Errors) {
  Fixture app;
  // An unknown setlist id fails before anything is written, so the destination never appears.
  const auto unknown = app.export_to(app.disk / "x", "yarg", "nope");
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error(), "Setlist not found");
  EXPECT_FALSE(fs::exists(app.disk / "x"));

  // A yarg export into a missing directory reports Cannot write file, unlike the bundle's Cannot
  // create file.
  const auto unwritable = app.export_to(app.disk / "missing/x.json", "yarg");
  ASSERT_FALSE(unwritable.ok());
  EXPECT_EQ(unwritable.error(), "Cannot write file: No such file or directory (os error 2)");
}
