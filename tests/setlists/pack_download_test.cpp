/*
 * Exercises setlist pack downloads. It covers sorting a link into MEGA, Drive file, Drive folder,
 * Mediafire, direct or other, reading Drive folder ids and candidate file ids, naming saved files,
 * and then download_setlist_pack end to end. A FakeHttpServer plays both the direct hosts and the
 * Drive download endpoint. The Packs fixture joins that server to a ServiceApp state, a temporary
 * library folder and in-process-only unpack options. Each test registers routes, downloads a pack
 * and checks the outcome JSON (songsAdded, openInBrowser, note), the files under dest, the
 * library, progress events and the requests the server received.
 */
#include "setlists/pack_download.hpp"

#include <gtest/gtest.h>

#include "chorus/service_app.hpp"
#include "setlists/pack_links.hpp"
#include "support/archive_builders.hpp"
#include "support/files.hpp"
#include "support/shared_fixtures.hpp"
#include "support/sng_packer.hpp"

using namespace brevanta;
using test::FakeHttpServer;
using test::HttpTestReply;
using test::HttpTestRequest;
using test::json_text;
using test::slurp;
using test::TempDir;
using test::write_file;

namespace {

namespace fs = std::filesystem;

// The folder comes from the BREVANTA_SHARED_FIXTURES definition; the test that reads it calls
// REQUIRE_SHARED_FIXTURE first.
const fs::path kArchives = fs::path(BREVANTA_SHARED_FIXTURES) / "archives";

// Sets only a status and a body, used for error answers such as 404 and 403.
HttpTestReply status_reply(int status, std::string body) {
  HttpTestReply r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

// A piece of 0 leaves that field at zero; the tests that expect progress events or a size check
// part-way through give a nonzero piece.
HttpTestReply file_reply(std::string body, size_t piece = 0) {
  HttpTestReply r = HttpTestReply::text(std::move(body), "application/octet-stream");
  r.piece = piece;
  return r;
}

// Returns paths relative to dir, with "/" after folders, sorted so comparisons do not depend on
// directory order; the iterator throws if dir is missing, so an empty result means the folder
// exists but is empty.
std::vector<std::string> listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
    names.push_back(fs::relative(it->path(), dir).string() + (it->is_directory() ? "/" : ""));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A state in a temporary config folder, a library folder to download into,
// and fake file hosts: the Drive download endpoint is the fake server too.
struct Packs {
  FakeHttpServer server;
  test::ServiceApp app;
  TempDir library;
  fs::path dest = library / "Packs";
  // Members are initialized in declaration order, so server has to be declared before this
  // initializer that reads server.base().
  Hosts hosts = [this] {
    Hosts h = default_hosts();
    h.gdrive_download = server.base();
    return h;
  }();
  // Tests that need the external unpackers set unpacker_path on this member before downloading.
  PackOptions options = [] {
    PackOptions o;
    o.extract.unpacker_path = "";  // in-process unpacking only
    return o;
  }();

  // The request is the label, the link and the destination folder, passed together with this
  // fixture's options.
  Result<PackOutcome> download(const std::string& name, const std::string& url) {
    return download_setlist_pack(*app.state, app.emit, hosts, {name, url, dest.string()}, options);
  }
  // Records a test failure but returns an empty PackOutcome, so the caller's comparisons still run
  // and report.
  PackOutcome ok(const std::string& name, const std::string& url) {
    auto r = download(name, url);
    EXPECT_TRUE(r.ok()) << name << ": " << (r.ok() ? "" : r.error());
    return r.ok() ? r.value() : PackOutcome{};
  }
  std::string url(const std::string& path) const { return server.base() + path; }
  std::vector<std::string> library_names() {
    std::vector<std::string> names;
    for (const auto& s : app.state->library.copy()) names.push_back(s.name);
    return names;
  }
};

std::string outcome_json(const PackOutcome& o) { return pack_outcome_json(o); }

}  // namespace

TEST(PackLinks, Classification) {
  using K = PackLinkKind;
  // MEGA matching ignores case and looks anywhere in the URL; direct links are matched by the
  // extension at the end of the path, ignoring query, fragment and case, so ".con", a path going
  // on past ".zip" and a file name in the query all come out as Other.
  const std::pair<const char*, K> cases[] = {
      {"https://mega.nz/folder/abc#key", K::Mega},
      {"https://MEGA.co.nz/#!abc", K::Mega},
      {"https://drive.google.com/file/d/abc/view?mega.nz", K::Mega},  // MEGA is tested first
      {"https://drive.google.com/drive/folders/1AbC?usp=sharing", K::DriveFolder},
      {"https://docs.google.com/uc?id=abc", K::DriveFile},
      {"https://drive.google.com/drive/my-drive", K::DriveFile},
      {"https://www.mediafire.com/file/x/pack.rar/file", K::Mediafire},
      {"https://cdn.example/Pack.RAR?dl=1", K::Direct},
      {"https://cdn.example/p.7z#part", K::Direct},
      {"https://cdn.example/p.zip", K::Direct},
      {"https://cdn.example/p.sng", K::Direct},
      {"https://cdn.example/pack.con", K::Other},
      {"https://cdn.example/p.zip/readme", K::Other},
      {"https://example.com/?file=p.zip", K::Other},
  };
  for (const auto& [url, kind] : cases) EXPECT_EQ(classify_pack_link(url), kind) << url;
}

TEST(PackLinks, FolderCandidatesAndFileNames) {
  // id25 is 25 characters, id50 is 50 ending in "-", and the folder id is 32; the 24 'c's and 51
  // 'd's fall outside the lengths drive_folder_candidates accepts.
  const std::string id25(25, 'a'), id50 = std::string(49, 'b') + "-", folder = "F_" + std::string(30, 'f');
  const std::string page = "x\"" + std::string(24, 'c') + "\" " + id25 + "," + folder + "/" + id50 + " " +
                           std::string(51, 'd') + " " + id25 + " ['" + "Z_z-" + std::string(21, '9') + "']";
  EXPECT_EQ(drive_folder_id("https://drive.google.com/drive/folders/" + folder + "?usp=sharing"), folder);
  EXPECT_EQ(drive_folder_id("https://drive.google.com/drive/folders/"), "");
  // Candidates come in page order without repeats (the second id25 is dropped), and the folder's
  // own id is excluded.
  EXPECT_EQ(drive_folder_candidates(page, folder),
            (std::vector<std::string>{id25, id50, "Z_z-" + std::string(21, '9')}));

  // "/", ":" and "?" become "_", a label with no usable characters gives "pack", and 130
  // characters are cut to 120.
  const std::pair<std::string, std::string> names[] = {
      {"AC/DC: Live?", "AC_DC_ Live_"},
      {"Revolved Vol. 1", "Revolved Vol. 1"},
      {" . ", "pack"},
      {std::string(130, 'n'), std::string(120, 'n')},
  };
  for (const auto& [label, name] : names) EXPECT_EQ(pack_file_name(label), name) << label;
}

TEST(PackDownload, LinksLeftToTheBrowser) {
  Packs p;
  // Each link gets openInBrowser with no download: MEGA, a .con file, and a Drive URL without a
  // file id.
  const char* links[] = {"https://mega.nz/file/abc", "https://cdn.example/pack.con",
                         "https://drive.google.com/drive/my-drive"};
  for (const char* link : links) {
    EXPECT_EQ(outcome_json(p.ok("Pack", link)),
              "{\"songsAdded\":0,\"openInBrowser\":" + json_text(link) + ",\"note\":null}");
    // MEGA returns before anything is made; the others once the folder exists.
    EXPECT_EQ(fs::exists(p.dest), std::string_view(link) != "https://mega.nz/file/abc") << link;
  }
  // No request was made and no progress event was sent for any of the three.
  EXPECT_TRUE(p.server.requests().empty());
  EXPECT_TRUE(p.app.events_copy().empty());
}

TEST(PackDownload, DirectZipThroughTheCommand) {
  Packs p;
  const std::string zip = test::song_folders_zip({{"One"}, {"Two"}});
  // The body goes out with a piece of 700 so progress events can be sent before the download ends.
  p.server.on("/packs/revolved.zip", [&](const HttpTestRequest&) { return file_reply(zip, 700); });

  // The "?dl=1" query does not stop the link from counting as a direct zip.
  const std::string answer = p.app.ok(
      "download_setlist_pack", "{\"name\":\"Revolved Vol. 1\",\"url\":" + json_text(p.url("/packs/revolved.zip?dl=1")) +
                                   ",\"destDir\":" + json_text(p.dest.string()) + "}");
  EXPECT_EQ(answer, R"({"songsAdded":2,"openInBrowser":null,"note":null})");
  // The installer's folder rule takes the label's stem.
  EXPECT_TRUE(fs::is_directory(p.dest / "Revolved Vol" / "One"));
  EXPECT_EQ(p.library_names(), (std::vector<std::string>{"One", "Two"}));
  // Each added song's source is the pack destination folder.
  for (const auto& s : p.app.state->library.copy()) EXPECT_EQ(s.source, p.dest.string());
  EXPECT_NE(slurp(p.app.config / "library.json").find("Revolved Vol"), std::string::npos);
  EXPECT_TRUE(p.app.state->downloads.copy().empty());  // packs are not in the registry
  EXPECT_EQ(p.server.requests().at(0).header("User-Agent"), "Mozilla/5.0");

  // Pieces may arrive together on a busy machine: at least one before the end.
  const auto events = p.app.events_copy();
  // Expected sequence: partial progress events with done false, one with received equal to total
  // and done true, then an extracting event with received and total both 1.
  ASSERT_GE(events.size(), 3u);
  for (const auto& e : events) EXPECT_EQ(e.name, "catalog-progress");
  const std::string size = std::to_string(zip.size());
  EXPECT_TRUE(events.front().payload.starts_with(R"({"key":"Revolved Vol. 1","received":)"));
  EXPECT_TRUE(events.front().payload.ends_with(R"(,"total":)" + size + R"(,"done":false,"extracting":false})"));
  EXPECT_EQ(events[events.size() - 2].payload, R"({"key":"Revolved Vol. 1","received":)" + size + R"(,"total":)" +
                                                   size + R"(,"done":true,"extracting":false})");
  EXPECT_EQ(events.back().payload, R"({"key":"Revolved Vol. 1","received":1,"total":1,"done":true,"extracting":true})");
}

TEST(PackDownload, DownloadErrorsEndTheCommand) {
  Packs p;
  // Routes for each failure: a 404, a body cut off after 100 bytes, 1001 bytes against a limit of
  // 1000, a Mediafire page with no download button, and a 403 from the Drive download endpoint.
  p.server.on("/gone.zip", [](const HttpTestRequest&) { return status_reply(404, "no"); });
  p.server.on("/cut.zip", [](const HttpTestRequest&) {
    HttpTestReply r = file_reply(std::string(900, 'z'));
    r.cut_after = 100;
    return r;
  });
  p.server.on("/big.7z", [](const HttpTestRequest&) { return file_reply(std::string(1001, 'b'), 250); });
  p.server.on("/exact.sng", [](const HttpTestRequest&) { return file_reply(std::string(1000, 'e'), 250); });
  p.server.on("/mediafire.com/file/x/p.zip/file",
              [](const HttpTestRequest&) { return HttpTestReply::text("<html>no button</html>", "text/html"); });
  p.server.on("/download", [](const HttpTestRequest&) { return status_reply(403, "quota exceeded"); });
  // big.7z is one byte over this limit and exact.sng sits exactly on it.
  p.options.size_limit = 1000;

  struct Case {
    std::string url;
    std::string error;  // a prefix
  };
  const Case cases[] = {
      {p.url("/gone.zip"), "Download failed (HTTP 404)"},
      {"http://127.0.0.1:1/x.zip", "Download failed: "},
      {p.url("/cut.zip"), "Download interrupted: "},
      {p.url("/big.7z"), "This pack is too large to download."},
      {p.url("/mediafire.com/file/x/p.zip/file"), "Could not find the Mediafire download link"},
      // An error answer from Drive is not the pack: it never lands in the library folder.
      {p.url("/drive.google.com/file/d/ABC_def-123/view"), "Download failed (HTTP 403)"},
  };
  for (const auto& c : cases) {
    auto r = p.download("Pack", c.url);
    ASSERT_FALSE(r.ok()) << c.url;
    EXPECT_TRUE(r.error().starts_with(c.error)) << c.url << ": " << r.error();
  }
  // None of the failed downloads leaves a partial file in dest.
  EXPECT_EQ(listing(p.dest), std::vector<std::string>{});
  // Exactly at the limit is accepted (a plain file without songs).
  EXPECT_EQ(outcome_json(p.ok("Exact", p.url("/exact.sng"))), R"({"songsAdded":0,"openInBrowser":null,"note":null})");

  TempDir other;
  write_file(other / "file", "in the way");
  // The destination lies under a regular file, so creating the folder fails; this call passes no
  // options and uses their defaults.
  auto blocked = download_setlist_pack(*p.app.state, p.app.emit, p.hosts,
                                       {"Pack", p.url("/gone.zip"), (other / "file" / "sub").string()});
  ASSERT_FALSE(blocked.ok());
  EXPECT_EQ(blocked.error(), "Cannot write to folder: Not a directory (os error 20)");
}

TEST(PackDownload, DriveFileAndMediafire) {
  Packs p;
  const std::string sng = test::named_song_sng("Drive Song");
  p.server.on("/download", [&](const HttpTestRequest& r) {
    // Drive file downloads are asked for with the file id and export=download.
    if (r.query == "id=SNGFILE&export=download") return file_reply(sng);
    // A page that is not the file and not Drive's confirmation form either.
    return file_reply("<!DOCTYPE html><html>sign in</html>");
  });
  const std::string zip = test::song_folders_zip({{"Fire"}});
  // The Mediafire page is searched for the anchor with id "downloadButton", and its href is
  // downloaded.
  p.server.on("/mediafire.com/file/abc/pack.zip/file", [&](const HttpTestRequest&) {
    return HttpTestReply::text(
        "<html><a class=\"btn\" href=\"" + p.url("/dl/pack.zip") + "\" id=\"downloadButton\">Download</a></html>",
        "text/html");
  });
  p.server.on("/dl/pack.zip", [&](const HttpTestRequest&) { return file_reply(zip); });

  EXPECT_EQ(outcome_json(p.ok("Drive Pack", p.url("/drive.google.com/file/d/SNGFILE/view?usp=sharing"))),
            R"({"songsAdded":1,"openInBrowser":null,"note":null})");
  // A single .sng is saved as the label plus the file's extension instead of being unpacked into a
  // folder.
  EXPECT_TRUE(fs::is_regular_file(p.dest / "Drive Pack.sng"));
  EXPECT_EQ(outcome_json(p.ok("Fire Pack", p.url("/mediafire.com/file/abc/pack.zip/file"))),
            R"({"songsAdded":1,"openInBrowser":null,"note":null})");
  EXPECT_TRUE(fs::is_directory(p.dest / "Fire Pack" / "Fire"));
  // An HTML page where the file should be is skipped without a note.
  EXPECT_EQ(outcome_json(p.ok("Page", p.url("/docs.google.com/uc?export=download&id=PAGE"))),
            R"({"songsAdded":0,"openInBrowser":null,"note":null})");
  EXPECT_EQ(p.library_names(), (std::vector<std::string>{"Drive Song", "Fire"}));
  // The zip's readme.txt lands at the top of the pack folder next to the song folder.
  EXPECT_EQ(listing(p.dest),
            (std::vector<std::string>{"Drive Pack.sng", "Fire Pack/", "Fire Pack/Fire/", "Fire Pack/Fire/notes.chart",
                                      "Fire Pack/Fire/song.ini", "Fire Pack/readme.txt"}));
}

TEST(PackDownload, DriveFolderFilesAreLabelledByTheirPosition) {
  Packs p;
  const std::string folder_id = "FOLDER_" + std::string(30, 'f');
  std::vector<std::string> ids;
  for (int i = 1; i <= 8; ++i) ids.push_back("file" + std::to_string(i) + "_" + std::string(24, 'x'));
  // The page holds the folder id and eight 30-character file ids, each followed by a too-short
  // string and ids[0] again, so drive_folder_candidates has to drop the folder id, the short
  // strings and the repeats.
  std::string page = "<html><script>var a='" + folder_id + "';";
  for (const auto& id : ids) page += "[\"" + id + "\",\"short\"]," + ids[0] + ";";
  page += "</script></html>";
  p.server.on("/drive.google.com/drive/folders/" + folder_id,
              [&](const HttpTestRequest&) { return HttpTestReply::text(page, "text/html"); });
  // Files at positions 1, 2, 3 and 7; the others are missing, empty or pages.
  p.server.on("/download", [&](const HttpTestRequest& r) {
    for (int k : {1, 2, 3, 7}) {
      if (r.query == "id=" + ids[k - 1] + "&export=download")
        return file_reply(test::song_folders_zip({{"Song " + std::to_string(k)}}));
    }
    // Position 4 answers with an empty body, position 5 with an HTML page, and positions 6 and 8
    // with 404.
    if (r.query.find(ids[3]) != std::string::npos) return file_reply("");
    if (r.query.find(ids[4]) != std::string::npos) return file_reply("<html>not a file</html>");
    return status_reply(404, "no");
  });

  EXPECT_EQ(outcome_json(p.ok("Pack", p.url("/drive.google.com/drive/folders/" + folder_id + "?usp=sharing"))),
            R"({"songsAdded":4,"openInBrowser":null,"note":null})");
  // Each saved file is named after its position in the candidate list, so the missing positions
  // leave gaps and the four folders are 1, 2, 3 and 7.
  for (const char* folder : {"Pack (1)", "Pack (2)", "Pack (3)", "Pack (7)"}) {
    EXPECT_TRUE(fs::is_directory(p.dest / folder)) << folder;
  }
  EXPECT_EQ(p.library_names(), (std::vector<std::string>{"Song 1", "Song 2", "Song 3", "Song 7"}));
  std::vector<std::string> asked;
  for (const auto& r : p.server.requests()) {
    // Takes the id from a query shaped like "id=<id>&export=download": skip the three characters
    // "id=" and stop at the first "&".
    if (r.path == "/download") asked.push_back(r.query.substr(3, r.query.find('&') - 3));
  }
  EXPECT_EQ(asked, ids);  // page order, each once, never the folder itself
}

TEST(PackDownload, DriveFolderFilesAreInstalledOneByOneAndEndlessOnesSkipped) {
  // Holding every file until the last arrived made a folder of large files
  // cost their sum in memory: each is installed before the next is asked for.
  Packs p;
  // A 1 MiB limit stops the endless reply once it passes the limit, so only that file is skipped.
  p.options.size_limit = 1 << 20;
  const std::string folder_id = "FOLDER_" + std::string(30, 'g');
  std::vector<std::string> ids;
  for (int i = 1; i <= 3; ++i) ids.push_back("file" + std::to_string(i) + "_" + std::string(24, 'y'));
  const std::string page = "<html>'" + ids[0] + "','" + ids[1] + "','" + ids[2] + "'</html>";
  p.server.on("/drive.google.com/drive/folders/" + folder_id,
              [&](const HttpTestRequest&) { return HttpTestReply::text(page, "text/html"); });
  std::vector<bool> first_installed_when_asked;
  p.server.on("/download", [&](const HttpTestRequest& r) {
    if (r.query.find(ids[0]) != std::string::npos) return file_reply(test::song_folders_zip({{"Song 1"}}));
    // Records whether the first file was already installed each time a later file is asked for.
    first_installed_when_asked.push_back(fs::is_directory(p.dest / "Pack (1)"));
    if (r.query.find(ids[1]) != std::string::npos) return HttpTestReply::endless("application/octet-stream");
    return file_reply(test::song_folders_zip({{"Song 3"}}));
  });
  EXPECT_EQ(outcome_json(p.ok("Pack", p.url("/drive.google.com/drive/folders/" + folder_id))),
            R"({"songsAdded":2,"openInBrowser":null,"note":null})");
  EXPECT_EQ(first_installed_when_asked, (std::vector<bool>{true, true}));
  std::vector<std::string> top;
  for (const auto& e : fs::directory_iterator(p.dest)) top.push_back(e.path().filename().string());
  std::sort(top.begin(), top.end());
  // The endless file's partial data is removed, so only the two installed folders remain.
  EXPECT_EQ(top, (std::vector<std::string>{"Pack (1)", "Pack (3)"})) << "nothing of the endless file is left";
}

TEST(PackDownload, DriveFolderOnAFullDiskSaysSo) {
  // Skipping the files one by one would end in "open it in your browser".
  Packs p;
  const std::string folder_id = "FOLDER_" + std::string(30, 'h');
  const std::string page = "<html>'one_" + std::string(24, 'z') + "','two_" + std::string(24, 'z') + "'</html>";
  p.server.on("/drive.google.com/drive/folders/" + folder_id,
              [&](const HttpTestRequest&) { return HttpTestReply::text(page, "text/html"); });
  p.server.on("/download", [](const HttpTestRequest&) { return file_reply(test::song_folders_zip({{"Song"}})); });
  // No disk can leave this much free, so the free-space check fails once the first file has been
  // fetched.
  p.options.keep_free_bytes = UINT64_MAX / 2;
  auto full = p.download("Pack", p.url("/drive.google.com/drive/folders/" + folder_id));
  ASSERT_FALSE(full.ok());
  EXPECT_EQ(full.error(), kDownloadDiskFullMessage);
  size_t fetched = 0;
  for (const auto& r : p.server.requests()) fetched += r.path == "/download";
  // Exactly one file fetched shows the walk stops at the first full-disk failure instead of moving
  // on to the second file.
  EXPECT_EQ(fetched, 1u) << "the walk ends at the full disk";
  // The first file's data is not left behind either.
  EXPECT_EQ(listing(p.dest), std::vector<std::string>{});
}

TEST(PackDownload, DriveFolderWithoutFilesGoesToTheBrowser) {
  Packs p;
  std::string page;
  // 130 candidate ids of 30 characters each, and no "/download" route is registered for them.
  for (int i = 0; i < 130; ++i) page += " id" + std::to_string(1000 + i) + std::string(24, 'q');
  p.server.on("/drive.google.com/drive/folders/F1", [&](const HttpTestRequest&) { return HttpTestReply::text(page); });
  const std::string url = p.url("/drive.google.com/drive/folders/F1");
  EXPECT_EQ(outcome_json(p.ok("Pack", url)),
            "{\"songsAdded\":0,\"openInBrowser\":" + json_text(url) +
                ",\"note\":\"Could not read this Google Drive folder automatically.\"}");
  size_t fetched = 0;
  for (const auto& r : p.server.requests()) fetched += r.path == "/download";
  // The walk stops after kDriveFolderMaxFiles requests, and a folder with no usable file falls
  // back to the browser with a note.
  EXPECT_EQ(fetched, kDriveFolderMaxFiles);
}

TEST(PackDownload, RarAndSevenZipPacksFromRealArchives) {
  REQUIRE_SHARED_FIXTURE(kArchives);
  Packs p;
  // These archives hold test.txt files and no songs, and the encrypted one cannot be opened, so
  // none of the three adds a song.
  const std::string rar = slurp(kArchives / "test_read_format_rar.rar");
  const std::string seven = slurp(kArchives / "test_read_format_7zip_lzma2.7z");
  const std::string locked = slurp(kArchives / "test_read_format_rar_encryption_header.rar");
  p.server.on("/p/live.rar", [&](const HttpTestRequest&) { return file_reply(rar); });
  p.server.on("/p/pack.7z", [&](const HttpTestRequest&) { return file_reply(seven); });
  p.server.on("/p/locked.rar", [&](const HttpTestRequest&) { return file_reply(locked); });

  EXPECT_EQ(outcome_json(p.ok("AC/DC: Live?", p.url("/p/live.rar"))),
            R"({"songsAdded":0,"openInBrowser":null,"note":"Unpacked the rar pack but found no songs in it."})");
  // The same label downloaded a second time unpacks into a " (2)" folder beside the first.
  EXPECT_EQ(outcome_json(p.ok("AC/DC: Live?", p.url("/p/live.rar"))),
            R"({"songsAdded":0,"openInBrowser":null,"note":"Unpacked the rar pack but found no songs in it."})");
  EXPECT_EQ(outcome_json(p.ok("Seven", p.url("/p/pack.7z"))),
            R"({"songsAdded":0,"openInBrowser":null,"note":"Unpacked the 7z pack but found no songs in it."})");
  // A failed extraction keeps the archive under its saved name and puts the reason in the note.
  EXPECT_EQ(
      outcome_json(p.ok("Locked", p.url("/p/locked.rar"))),
      R"({"songsAdded":0,"openInBrowser":null,"note":"Saved rar archive (could not extract it: rar open: RAR encryption support unavailable.)."})");
  // Unpacked archives are deleted; the one that failed stays under its written name.
  EXPECT_EQ(listing(p.dest),
            (std::vector<std::string>{"AC_DC_ Live_ (2)/", "AC_DC_ Live_ (2)/test.txt", "AC_DC_ Live_ (2)/testdir/",
                                      "AC_DC_ Live_ (2)/testdir/test.txt", "AC_DC_ Live_/", "AC_DC_ Live_/test.txt",
                                      "AC_DC_ Live_/testdir/", "AC_DC_ Live_/testdir/test.txt", "Locked.rar", "Seven/",
                                      "Seven/file1"}));
  EXPECT_EQ(slurp(p.dest / "Locked.rar"), locked);

  const auto events = p.app.events_copy();
  // Each of the two rar downloads sends one extracting event under the label as its key.
  EXPECT_EQ(std::count(events.begin(), events.end(),
                       test::Event{"catalog-progress",
                                   R"({"key":"AC/DC: Live?","received":1,"total":1,"done":true,"extracting":true})"}),
            2);
}

TEST(PackDownload, SevenZipPackWithSongsKeepsTheUsersFileAtTheArchivePath) {
  // The 7z archive is built with the 7zz program, so the test needs it installed.
  if (!test::have_7zz()) GTEST_SKIP() << "7zz not installed";
  Packs p;
  TempDir src, scratch;
  write_file(src / "Band - Song/song.ini", "[song]\nname = Packed Song\n");
  write_file(src / "Band - Song/notes.chart", "[Song]\n{\n}\n");
  const auto seven = test::make_7z_with_7zz(src.path(), scratch.path());
  ASSERT_TRUE(seven);
  p.server.on("/p/pack.7z", [&](const HttpTestRequest&) { return file_reply(*seven); });
  // A file of the user's already sits where the downloaded archive would be saved.
  write_file(p.dest / "My Pack.7z", "the user's own file");

  // Both rounds add the song, unpacking first into "My Pack" and then into "My Pack (2)".
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(outcome_json(p.ok("My Pack", p.url("/p/pack.7z"))),
              R"({"songsAdded":1,"openInBrowser":null,"note":null})");
  }
  // The user's file is unchanged, and neither downloaded archive is left in dest.
  EXPECT_EQ(slurp(p.dest / "My Pack.7z"), "the user's own file");
  EXPECT_EQ(listing(p.dest), (std::vector<std::string>{
                                 "My Pack (2)/", "My Pack (2)/Band - Song/", "My Pack (2)/Band - Song/notes.chart",
                                 "My Pack (2)/Band - Song/song.ini", "My Pack.7z", "My Pack/", "My Pack/Band - Song/",
                                 "My Pack/Band - Song/notes.chart", "My Pack/Band - Song/song.ini"}));
  // The second download adds the songs again, from their new folder.
  const auto library = p.app.state->library.copy();
  ASSERT_EQ(library.size(), 2u);
  EXPECT_EQ(library[0].path, (p.dest / "My Pack" / "Band - Song").string());
  EXPECT_EQ(library[1].path, (p.dest / "My Pack (2)" / "Band - Song").string());
}

TEST(PackDownload, FailedFallbackUnpackersLeaveNothingAndWriteNothingOutside) {
  Packs p;
  TempDir bin;
  write_file(p.library / "victim.txt", "mine");
  const auto program = [&](const std::string& name, const std::string& body) {
    write_file(bin / name, "#!/bin/sh\n" + body + "\n");
    fs::permissions(bin / name, fs::perms::owner_all);
  };
  // This fake 7z reads its output folder from its third argument after a "-o" prefix, makes X/lnk
  // there as a link three levels up, and exits with a failure.
  program("7z", "d=\"${3#-o}\"; mkdir -p \"$d/X\" && ln -s ../../.. \"$d/X/lnk\"; exit 2");
  // This fake bsdtar writes through that link into victim.txt, which lies outside the output
  // folder, and exits with a failure.
  program("bsdtar", "printf pwned > \"$4/X/lnk/victim.txt\"; exit 1");
  p.options.extract.unpacker_path = bin.path().string();
  // Six bytes followed by 100 'x' characters, a body the test expects no unpacker to extract.
  const std::string broken = std::string("7z\xBC\xAF\x27\x1C", 6) + std::string(100, 'x');
  p.server.on("/p/evil.7z", [&](const HttpTestRequest&) { return file_reply(broken); });

  const std::string json = outcome_json(p.ok("Evil", p.url("/p/evil.7z")));
  // Both unpackers fail, so the archive is kept and the note carries the 7z error.
  EXPECT_TRUE(json.find("Saved 7z archive (could not extract it: 7z: ") != std::string::npos) << json;
  EXPECT_EQ(slurp(p.library / "victim.txt"), "mine");
  // victim.txt keeps its content, and the only thing left besides it is the saved archive.
  EXPECT_EQ(listing(p.library.path()), (std::vector<std::string>{"Packs/", "Packs/Evil.7z", "victim.txt"}));
}
