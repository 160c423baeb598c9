/*
 * Exercises importing a .setlistx bundle, which is a zip holding a setlist.json manifest and song
 * members, with entries that may instead carry download links. Some tests go through the
 * ServiceApp command layer, where ok or error returns answer JSON or error text. Others call
 * import_setlist directly with a state and Hosts. Each test checks the library, setlists and
 * download registry in memory, the files installed under the destination folder, and what is saved
 * in the config folder. The first test builds its bundle with export_setlist on one app and
 * imports it into a second, so export and import are checked as a pair.
 */
#include "setlists/import_setlist.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "chorus/service_app.hpp"
#include "core/digest.hpp"
#include "library/scan_one_path.hpp"
#include "setlists/import_manifest.hpp"
#include "stfs/package_songs.hpp"
#include "support/archive_builders.hpp"
#include "support/files.hpp"
#include "support/sng_packer.hpp"
#include "support/stfs_builder.hpp"

using namespace brevanta;
using test::FakeHttpServer;
using test::file_item;
using test::HttpTestReply;
using test::HttpTestRequest;
using test::json_text;
using test::slurp;
using test::TempDir;
using test::write_file;

namespace {

namespace fs = std::filesystem;

// A package of five songs, each with a chart of its own (so a hash of its own).
std::string five_song_package() {
  std::string dta;
  std::vector<fixtures::StfsMember> members;
  // Each of s1 to s5 gets a DTA entry and a .mid member with different bytes; for i = 3 the entry
  // reads (s3 (name "Package s3") (song (name "songs/s3/s3"))) and the member holds "MThd chart of
  // s3".
  for (int i = 1; i <= 5; ++i) {
    const std::string k = "s" + std::to_string(i);
    dta += "(" + k + " (name \"Package " + k + "\") (song (name \"songs/" + k + "/" + k + "\")))\n";
    members.push_back({.name = k + ".mid", .data = "MThd chart of " + k});
  }
  return fixtures::build_song_package(dta, members);
}

// json_text turns each path into a JSON string literal, so paths can be spliced into the command
// arguments as they are.
std::string import_args(const fs::path& src, const fs::path& dest) {
  return "{\"src\":" + json_text(src.string()) + ",\"destDir\":" + json_text(dest.string()) + "}";
}

// Keeps library order, so a setlist's songIds can be compared directly against the songs the
// import added.
std::vector<std::string> ids_of(const std::vector<Song>& songs) {
  std::vector<std::string> ids;
  for (const auto& s : songs) ids.push_back(s.id);
  return ids;
}

}  // namespace

TEST(ImportSetlist, BundleRoundTripsToASecondConfigFolder) {
  // First machine: a folder song, a .sng downloaded from Chorus Encore and the
  // third song of a package, plus an id that is no longer in the library.
  test::ServiceApp first;
  TempDir disk;
  write_file(disk / "Artist - One/song.ini", "[song]\nname = One\nartist = Artist\n");
  write_file(disk / "Artist - One/notes.chart", "[Song]\n{\n  Name = \"One\"\n}\n");
  write_file(disk / "Artist - One/guitar.ogg", "ogg");
  write_file(disk / "two.sng", test::named_song_sng("Two", "chart two"));
  write_file(disk / "pack", five_song_package());
  std::vector<Song> library;
  // Each scan is dereferenced on the assumption that it finds a song; the folder and the .sng give
  // one song each and the package gives five, hence seven.
  for (const char* p : {"Artist - One", "two.sng"}) library.push_back(*scan_one_path(disk / p, disk.path().string()));
  for (auto& s : read_package_songs(disk / "pack", disk.path().string())) library.push_back(std::move(s));
  ASSERT_EQ(library.size(), 7u);
  // Index 4 is the two scanned songs plus package position 2, which is s3.
  const Song third = library[4];
  ASSERT_EQ(third.name, "Package s3");
  first.state->library.replace(library);
  // "/gone" matches no library song; the import below adds three songs and reports zero missing,
  // so the id does not reach the bundle as an entry.
  first.state->setlists.replace({Setlist{"s1", "Road Trip", {library[0].id, "/gone", library[1].id, third.id}, {}}});
  // The registry record for two.sng is what lets the bundle rename it to "Two.sng" and carry its
  // URL, source and file name to the second machine.
  first.state->downloads.replace({{"md5two", library[1].path, "https://files.example/two.sng", "chorus", "Two.sng"}});
  const fs::path bundle = disk / "trip.setlistx";
  first.ok("export_setlist",
           "{\"setlistId\":\"s1\",\"dest\":" + json_text(bundle.string()) + ",\"format\":\"setlistx\"}");

  // Second machine: a fresh config folder and a library folder that does not exist yet.
  test::ServiceApp second;
  TempDir music;
  const fs::path dest = music / "Songs" / "Imported";
  // dest and its parent do not exist yet, so the import has to create the folders before
  // installing anything.
  const auto answer = json::parse(second.ok("import_setlist", import_args(bundle, dest)));
  ASSERT_TRUE(answer);

  const auto imported = second.state->library.copy();
  ASSERT_EQ(imported.size(), 3u);
  // The folder song keeps its folder name, the .sng takes the record's file name, and a package
  // song's id is the package path, a "|" and the song's key.
  EXPECT_EQ(imported[0].path, (dest / "Artist - One").string());
  EXPECT_EQ(imported[1].path, (dest / "Two.sng").string());
  EXPECT_EQ(imported[2].id, (dest / "pack").string() + "|s3");  // the entry's hash picks it out of five
  EXPECT_EQ(imported[2].hash, third.hash);
  for (size_t i = 0; i < 3; ++i) {
    // Maps import position 2 back to library index 4, the package's third song.
    EXPECT_EQ(imported[i].hash, library[i == 2 ? 4 : i].hash);
    EXPECT_EQ(imported[i].source, dest.string());
  }
  EXPECT_EQ(slurp(dest / "Artist - One" / "guitar.ogg"), "ogg");

  const auto setlists = second.state->setlists.copy();
  ASSERT_EQ(setlists.size(), 1u);
  const Setlist& made = setlists[0];
  EXPECT_EQ(made.name, "Road Trip");
  EXPECT_EQ(made.songIds, ids_of(imported));
  EXPECT_FALSE(made.rules);
  // The import gives the setlist a new id of 32 lowercase hex characters instead of keeping "s1".
  EXPECT_EQ(made.id.size(), 32u);
  EXPECT_EQ(made.id.find_first_not_of("0123456789abcdef"), std::string::npos);
  // The stored setlist has to match both what get_setlists returns and the "setlist" field of the
  // import's answer.
  EXPECT_EQ(second.ok("get_setlists", "{}"), json::compact([&](json::Compact& w) { write_setlists(w, setlists); }));
  EXPECT_EQ(json::to_compact((*answer)["setlist"]), json::compact([&](json::Compact& w) { write_setlist(w, made); }));
  EXPECT_EQ((*answer)["missing"].GetUint64(), 0u);

  // The download record travels with the song and points at its new path.
  EXPECT_EQ(
      second.state->downloads.copy(),
      (std::vector<DownloadRecord>{{"", imported[1].path, "https://files.example/two.sng", "chorus", "Two.sng"}}));
  // Each change is persisted as well, in downloads.json, library.json and setlists.json in the
  // config folder.
  EXPECT_NE(slurp(second.config / "downloads.json").find("https://files.example/two.sng"), std::string::npos);
  EXPECT_NE(slurp(second.config / "library.json").find("Package s3"), std::string::npos);
  EXPECT_NE(slurp(second.config / "setlists.json").find(made.id), std::string::npos);

  // A second import installs everything again beside the first copies.
  const auto again = json::parse(second.ok("import_setlist", import_args(bundle, dest)));
  const auto both = second.state->setlists.copy();
  ASSERT_EQ(both.size(), 2u);
  EXPECT_NE(both[1].id, both[0].id);
  EXPECT_EQ(both[1].name, "Road Trip");
  // The names are already taken, so " (2)" is added: after a folder name, before the .sng
  // extension, and after the package file name that prefixes the key.
  EXPECT_EQ(both[1].songIds,
            (std::vector<std::string>{(dest / "Artist - One (2)").string(), (dest / "Two (2).sng").string(),
                                      (dest / "pack (2)").string() + "|s3"}));
  // Three songs from each import; nothing is deduplicated against the first copies.
  EXPECT_EQ(second.state->library.copy().size(), 6u);
}

TEST(ImportSetlist, EntriesFromMembersAndLinks) {
  FakeHttpServer server;
  const std::string package = five_song_package();
  const std::string zip_two = test::song_folders_zip({{"RV First", "chart rv1"}, {"RV Second", "chart rv2"}});
  // Served under an absolute URL on the fake server, unlike the rhythmverse entries below.
  server.on("/files/three.zip", [&](const HttpTestRequest&) {
    return HttpTestReply::text(test::song_folders_zip({{"Three", "chart three"}}), "application/zip");
  });
  // The rhythmverse link answers with a redirect, so fetching the zip requires following it to
  // /real/4.
  server.on("/download_file/4", [&](const HttpTestRequest&) { return HttpTestReply::redirect("/real/4"); });
  server.on("/real/4", [&](const HttpTestRequest&) { return HttpTestReply::text(zip_two, "application/zip"); });
  // A zip content type with an HTML body; the expectations below show nothing is installed from
  // it.
  server.on("/signin.zip", [](const HttpTestRequest&) {
    return HttpTestReply::text("<!DOCTYPE html><p>Sign in</p>", "application/zip");
  });

  TempDir disk;
  const std::string sng = test::named_song_sng("Zero", "chart zero");
  // The md5 of the s4 member's bytes, used to pick that song out of the package.
  const std::string s4_hash = md5_hex("MThd chart of s4");
  // Builds one manifest song object with every field filled in; bundle names a member of the zip,
  // and downloadUrl, source and fileName describe a link.
  auto entry = [](std::string name, std::string bundle, std::string url, std::string source, std::string file,
                  std::string hash) {
    return "{\"name\":" + json_text(name) +
           ",\"artist\":\"A\",\"album\":\"\",\"charter\":\"C\",\"hash\":" + json_text(hash) +
           ",\"downloadUrl\":" + json_text(url) + ",\"source\":" + json_text(source) +
           ",\"fileName\":" + json_text(file) + ",\"bundle\":" + json_text(bundle) + "}";
  };
  // Tracing the outcome: zero, three, rv, s4 and unknown hash install a song; absent member, rv
  // gone, sign-in page, nothing and refused make 5 missing; zero again resolves to the song
  // already installed, so it is neither added again nor counted missing.
  const std::vector<std::string> entries = {
      entry("zero", "songs/0.sng", "", "", "zero.sng", md5_hex("chart zero")),
      entry("absent member", "songs/9.zip", "", "", "x", ""),
      entry("zero again", "songs/0.sng", "", "", "zero.sng", ""),  // the same member: not installed twice
      entry("three", "", server.base() + "/files/three.zip", "chorus", "Three.zip", ""),
      entry("rv", "", "/download_file/4", "rhythmverse", "rv pack.zip", md5_hex("chart rv2")),
      entry("rv gone", "", "/download_file/gone", "rhythmverse", "gone.zip", ""),
      entry("sign-in page", "", server.base() + "/signin.zip", "", "signin.zip", ""),
      entry("nothing", "", "", "", "", ""),
      entry("refused", "", "http://127.0.0.1:1/x.zip", "", "x.zip", ""),
      entry("s4", "songs/5.con", "", "", "pack", s4_hash),
      entry("unknown hash", "songs/5.con", "", "", "pack", "0123"),  // the package's first song
  };
  // An unknown version number and an unknown "extra" field are accepted.
  std::string manifest = "{\"version\":7,\"extra\":[1],\"name\":\"Mixed\",\"songs\":[";
  for (size_t i = 0; i < entries.size(); ++i) manifest += (i ? "," : "") + entries[i];
  manifest += "]}";
  const fs::path bundle = disk / "mixed.setlistx";
  write_file(bundle, test::make_archive(test::ArchiveType::Zip,
                                        {file_item("songs/0.sng", sng), file_item("songs/5.con", package),
                                         file_item("setlist.json", manifest)}));

  test::ServiceApp app;
  const fs::path dest = disk / "lib";
  // A record of a song that used to live where "Three" lands is replaced; others stay.
  app.state->downloads.replace({{"m1", (dest / "Three" / "Three").string(), "https://old", "chorus", "old.zip"},
                                {"m2", "/elsewhere", "https://keep", "chorus", "keep.sng"}});
  // The relative "/download_file/..." links of rhythmverse entries are resolved against
  // hosts.rhythmverse, which is pointed at the fake server.
  Hosts hosts = default_hosts();
  hosts.rhythmverse = server.base();
  auto outcome = import_setlist(*app.state, hosts, {bundle.string(), dest.string()});
  ASSERT_TRUE(outcome.ok()) << outcome.error();

  // Five songs installed and five missing, out of eleven entries, because of the duplicate member.
  EXPECT_EQ(outcome.value().missing, 5u);
  const std::vector<std::string> expected_ids = {(dest / "zero.sng").string(), (dest / "Three" / "Three").string(),
                                                 (dest / "rv pack" / "RV Second").string(),
                                                 (dest / "pack").string() + "|s4", (dest / "pack").string() + "|s1"};
  EXPECT_EQ(outcome.value().setlist.songIds, expected_ids);
  EXPECT_EQ(ids_of(app.state->library.copy()), expected_ids);
  // Both entries that share a member reuse the one installed copy, so no " (2)" names appear.
  EXPECT_FALSE(fs::exists(dest / "zero (2).sng"));
  EXPECT_FALSE(fs::exists(dest / "pack (2)"));
  // The sign-in page leaves neither a file nor an extracted folder behind.
  EXPECT_FALSE(fs::exists(dest / "signin.zip"));
  EXPECT_FALSE(fs::exists(dest / "signin"));
  // Kept records come first and new records follow in entry order, each with an empty first field;
  // m1 is gone because its path is where Three was installed.
  EXPECT_EQ(app.state->downloads.copy(),
            (std::vector<DownloadRecord>{
                {"m2", "/elsewhere", "https://keep", "chorus", "keep.sng"},
                {"", expected_ids[1], server.base() + "/files/three.zip", "chorus", "Three.zip"},
                {"", expected_ids[2], "/download_file/4", "rhythmverse", "rv pack.zip"},
            }));
  // Each request to the fake server, including the redirect's target, carries the "Mozilla/5.0"
  // User-Agent.
  for (const auto& r : server.requests()) EXPECT_EQ(r.header("User-Agent"), "Mozilla/5.0") << r.path;
}

TEST(ImportSetlist, ErrorsBeforeAnythingIsWritten) {
  TempDir disk;
  write_file(disk / "text.setlistx", "not a zip at all");
  write_file(disk / "plain.zip", test::make_archive(test::ArchiveType::Zip, {file_item("readme.txt", "hi")}));
  auto bundle_with = [&](const std::string& name, const std::string& manifest) {
    write_file(disk / name, test::make_archive(test::ArchiveType::Zip, {file_item("setlist.json", manifest)}));
    return disk / name;
  };
  const fs::path good = bundle_with("good.setlistx", R"({"version":1,"name":"N","songs":[]})");
  write_file(disk / "blocker", "a file where a folder should be");
  // A FIFO is not a regular file, and opening it to read would block until a writer appears, so
  // the import must reject it by its type first.
  ASSERT_EQ(::mkfifo((disk / "pipe.setlistx").c_str(), 0600), 0);

  struct Case {
    fs::path src;
    fs::path dest;
    std::string error;
  };
  const fs::path dest = disk / "lib";
  // Each case has to fail with this exact text while leaving dest, the setlist store and
  // setlists.json untouched.
  const Case cases[] = {
      {disk / "missing.setlistx", dest, "Cannot read file: No such file or directory (os error 2)"},
      {disk.path(), dest, "Cannot read file: Is a directory (os error 21)"},
      {disk / "pipe.setlistx", dest, "Cannot read file: not a regular file"},  // without hanging
      {"/dev/null", dest, "Cannot read file: not a regular file"},
      {disk / "text.setlistx", dest, "Not a valid .setlistx file"},
      {disk / "plain.zip", dest, "Not a valid .setlistx file"},
      {bundle_with("nosongs.setlistx", R"({"version":1,"name":"N"})"), dest, "Bad setlist.json: missing field `songs`"},
      {bundle_with("noversion.setlistx", R"({"name":"N","songs":[]})"), dest,
       "Bad setlist.json: missing field `version`"},
      {bundle_with("artist.setlistx", R"({"version":1,"name":"N","songs":[{"name":"a","album":"","charter":""}]})"),
       dest, "Bad setlist.json: songs[0]: missing field `artist`"},
      {bundle_with("hash.setlistx",
                   R"({"version":1,"name":"N","songs":[{"name":"a","artist":"","album":"","charter":"","hash":5}]})"),
       dest, "Bad setlist.json: songs[0].hash is not a string"},
      {bundle_with("twice.setlistx", R"({"version":1,"name":"N","name":"M","songs":[]})"), dest,
       "Bad setlist.json: duplicate field `name`"},
      {bundle_with("syntax.setlistx", R"({"version":1,)"), dest,
       "Bad setlist.json: Missing a name for object member. (at byte 13)"},
      {good, disk / "blocker" / "lib", "Cannot write to folder: Not a directory (os error 20)"},
  };
  // One app takes every case in turn, so the checks after the loop cover the failures together.
  test::ServiceApp app;
  for (const auto& c : cases) {
    EXPECT_EQ(app.error("import_setlist", import_args(c.src, c.dest)), c.error) << c.src;
  }
  EXPECT_FALSE(fs::exists(dest));
  EXPECT_TRUE(app.state->setlists.copy().empty());
  EXPECT_FALSE(fs::exists(app.config / "setlists.json"));
  // Missing arguments are rejected at the command layer, before import_setlist runs.
  EXPECT_EQ(app.error("import_setlist", R"({"src":"x"})"), "command import_setlist missing required key destDir");

  // Optional members may be missing or null; an empty bundle makes an empty setlist.
  const fs::path sparse = bundle_with(
      "sparse.setlistx",
      R"({"version":"any","name":"Sparse","songs":[{"name":"a","artist":"b","album":"c","charter":"d","hash":null}]})");
  const auto answer = json::parse(app.ok("import_setlist", import_args(sparse, dest)));
  ASSERT_TRUE(answer);
  EXPECT_EQ((*answer)["missing"].GetUint64(), 1u);
  EXPECT_EQ(json::to_compact((*answer)["setlist"]["songIds"]), "[]");
}

TEST(ImportSetlist, PlainMemberGetsAFolderOfItsOwn) {
  TempDir disk;
  const std::string manifest =
      R"({"version":1,"name":"Planted","songs":[{"name":"p","artist":"a","album":"","charter":"","hash":"",)"
      R"("downloadUrl":"","source":"","fileName":"song.ini","bundle":"songs/0.ini"}]})";
  const fs::path bundle = disk / "planted.setlistx";
  write_file(bundle, test::make_archive(test::ArchiveType::Zip, {file_item("songs/0.ini", "[song]\nname = Planted\n"),
                                                                 file_item("setlist.json", manifest)}));
  test::ServiceApp app;
  const fs::path dest = disk / "lib";
  auto outcome = import_setlist(*app.state, default_hosts(), {bundle.string(), dest.string()});
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  // The bare song.ini member is placed in a folder named after its file name's stem rather than
  // loose in dest.
  EXPECT_FALSE(fs::exists(dest / "song.ini")) << "never loose at the library folder's top";
  EXPECT_EQ(slurp(dest / "song" / "song.ini"), "[song]\nname = Planted\n");
  // No song in the library points at dest itself.
  for (const auto& s : app.state->library.copy()) EXPECT_NE(s.path, dest.string());
}
