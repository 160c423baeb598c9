/*
 * Tests how a download link is opened: choosing a route by the link's shape, passing the Google
 * Drive confirmation page, rewriting Dropbox queries, scraping the Mediafire download button, and
 * the host table with its overrides. Network tests run a FakeHttpServer and aim the configurable
 * hosts at it through hosts_at; Dropbox and Mediafire links are written as the fake server's
 * address followed by a path holding the service's name, and still get that service's handling.
 * Bodies are read through opened_body, which turns either kind of failure into a string so each
 * case is a single equality check.
 */
#include "online/link_opener.hpp"

#include <gtest/gtest.h>

#include "online/file_kind.hpp"
#include "support/http_fake_server.hpp"

using namespace brevanta;
using test::FakeHttpServer;
using test::HttpTestReply;
using test::HttpTestRequest;

namespace {

// The Cookies profile keeps cookies set by one reply for later requests, which the Drive
// confirmation test depends on; make() is assumed to succeed.
HttpClient cookie_client() { return std::move(HttpClient::make(HttpProfile::Cookies).value()); }

// Only the RhythmVerse and Drive download hosts move to the fake server; the other hosts keep
// their defaults.
Hosts hosts_at(const std::string& base) {
  Hosts h = default_hosts();
  h.rhythmverse = base;
  h.gdrive_download = base;
  return h;
}

// Open and read failures come back with different prefixes, so a test can tell which step failed.
std::string opened_body(HttpClient& client, const Hosts& hosts, const std::string& link) {
  auto r = open_link(client, hosts, link);
  if (!r) return "error: " + r.error();
  auto body = read_body(r.value());
  return body ? body.value() : "read error: " + body.error();
}

// Wraps a form in the text of a Drive warning page; the tests vary the form to steer each case.
std::string drive_page(const std::string& form) {
  return "<!DOCTYPE html><html><body><p>Google Drive can't scan this file for viruses.</p>" + form + "</body></html>";
}

}  // namespace

TEST(Hosts, DefaultsAndOverrides) {
  const Hosts d = default_hosts();
  EXPECT_EQ(d.chorus_api, "https://api.enchor.us");
  EXPECT_EQ(d.chorus_files, "https://files.enchor.us");
  EXPECT_EQ(d.rhythmverse, "https://rhythmverse.co");
  EXPECT_EQ(d.gdrive_download, "https://drive.usercontent.google.com");
  EXPECT_EQ(d.gitlab, "https://gitlab.com");

  // The lookup stands in for reading environment variables: a trailing slash is trimmed, an empty
  // value keeps the default, and a missing one (null) does too.
  const Hosts h = hosts_from([](const char* name) -> const char* {
    const std::string n = name;
    if (n == "BREVANTA_CHORUS_API") return "http://127.0.0.1:9/";
    if (n == "BREVANTA_RHYTHMVERSE") return "http://127.0.0.1:8";
    if (n == "BREVANTA_GITLAB") return "";  // empty keeps the default
    return nullptr;
  });
  EXPECT_EQ(h.chorus_api, "http://127.0.0.1:9");
  EXPECT_EQ(h.rhythmverse, "http://127.0.0.1:8");
  EXPECT_EQ(h.gitlab, d.gitlab);
  EXPECT_EQ(h.chorus_files, d.chorus_files);
}

// An id comes from a "/file/d/<id>/" path or an "id=" query; an empty path id falls back to the
// query, folder links without "id=" give none, and "ids=" is not taken for "id=".
TEST(LinkOpener, DriveFileIds) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"https://drive.google.com/file/d/ABC_def-123/view?usp=sharing", "ABC_def-123"},
      {"https://drive.google.com/open?id=XYZ", "XYZ"},
      {"https://drive.google.com/file/d//view?id=XYZ", "XYZ"},
      {"https://drive.google.com/uc?export=download&id=Q-1_z", "Q-1_z"},
      {"https://drive.google.com/drive/folders/1AbC", std::nullopt},
      {"https://drive.google.com/drive/folders/1AbC?id=F", "F"},
      {"https://docs.google.com/uc?ids=1", std::nullopt},
      {"https://example.com/", std::nullopt},
  };
  for (const auto& [link, id] : cases) EXPECT_EQ(drive_file_id(link), id) << link;
}

// Only double-quoted values count and they come back raw, entities undecoded; the first match wins
// even inside a longer name like "data-href", and an unclosed quote gives none.
TEST(LinkOpener, AttributeValues) {
  EXPECT_EQ(attribute_value(R"(<a href="x&amp;y" id="b">)", "href"), "x&amp;y");
  EXPECT_EQ(attribute_value(R"(<a data-href="first" href="second">)", "href"), "first");
  EXPECT_EQ(attribute_value(R"(<a href='single'>)", "href"), std::nullopt);
  EXPECT_EQ(attribute_value(R"(<a href=bare>)", "href"), std::nullopt);
  EXPECT_EQ(attribute_value(R"(<a href="open)", "href"), std::nullopt);
  EXPECT_EQ(attribute_value(R"(<input value="">)", "value"), "");
}

// A link starting with "/" goes to the RhythmVerse host with a browser User-Agent, while that same
// site written as a full address is unsupported like any unknown host.
TEST(LinkOpener, RelativeLinksGoToTheRhythmVerseSite) {
  FakeHttpServer server;
  server.on("/download_file/42", [](const HttpTestRequest& q) {
    return HttpTestReply::text("file for " + q.header("User-Agent").value_or("nobody"));
  });
  HttpClient client = cookie_client();
  EXPECT_EQ(opened_body(client, hosts_at(server.base()), "/download_file/42"), "file for Mozilla/5.0");
  // Written out in full, the site is just another host.
  EXPECT_EQ(opened_body(client, hosts_at(server.base()), server.base() + "/download_file/42"),
            "error: " + std::string(kUnsupportedHostMessage));
  EXPECT_EQ(opened_body(client, hosts_at(server.base()), "https://mega.nz/file/abc"),
            "error: " + std::string(kUnsupportedHostMessage));

  // Nothing is expected to listen on port 1, so the request fails with the "Download failed: "
  // prefix.
  Hosts gone = hosts_at("http://127.0.0.1:1");
  auto failed = open_link(client, gone, "/x");
  ASSERT_FALSE(failed.ok());
  EXPECT_TRUE(failed.error().starts_with("Download failed: ")) << failed.error();
}

// The first request gets the warning page and a cookie; the second must send exactly the form's
// named inputs in order, with "t x" encoded as "t+x", skip the unnamed submit and the input
// outside the form, and carry the cookie.
TEST(LinkOpener, DriveConfirmationFormCarriesTheCookie) {
  FakeHttpServer server;
  server.on("/download", [&](const HttpTestRequest& q) {
    if (q.query == "id=FILE1&export=download") {
      auto r = HttpTestReply::text(drive_page(R"(<form id="download-form" action=")" + server.base() +
                                              R"(/download" method="get">
                <input type="hidden" name="id" value="FILE1">
                <input type="hidden" name="export" value="download">
                <input type="hidden" name="confirm" value="t x">
                <input type="submit" value="Download anyway">
                <input type="hidden" name="uuid" value="u-1"></form>
                <input type="hidden" name="after" value="form">)"),
                                   "text/html; charset=utf-8");
      r.headers.emplace_back("Set-Cookie", "download_warning=yes; Path=/");
      return r;
    }
    if (q.query == "id=FILE1&export=download&confirm=t+x&uuid=u-1" && q.header("Cookie") == "download_warning=yes")
      return HttpTestReply::text("PK\x03\x04 the file", "application/octet-stream");
    // Any other request gets a body naming what arrived, so a mismatch shows in the failed
    // comparison.
    return HttpTestReply::text("wrong second request: " + q.query + " cookie " + q.header("Cookie").value_or("-"));
  });
  HttpClient client = cookie_client();
  EXPECT_EQ(opened_body(client, hosts_at(server.base()), "https://drive.google.com/file/d/FILE1/view?usp=sharing"),
            "PK\x03\x04 the file");
  // Every request, the confirmation included, carries the browser User-Agent.
  for (const auto& q : server.requests()) EXPECT_EQ(q.header("User-Agent"), "Mozilla/5.0");
}

// One handler serves one scenario per file id: a direct file, pages without a usable form, a
// sign-in page behind the form, an odd content type and an endless answer.
TEST(LinkOpener, DriveAnswers) {
  FakeHttpServer server;
  server.on("/download", [&](const HttpTestRequest& q) {
    if (q.query.starts_with("id=SMALL&")) return HttpTestReply::text("small file", "application/zip");
    if (q.query.starts_with("id=NOFORM&")) return HttpTestReply::text(drive_page("<p>quota exceeded</p>"), "text/html");
    if (q.query.starts_with("id=NOACTION&"))
      return HttpTestReply::text(drive_page(R"(<form id="download-form"><input name="id" value="x"></form>)"),
                                 "text/html");
    if (q.query.starts_with("id=SIGNIN&"))
      return HttpTestReply::text(
          drive_page(R"(<form id="download-form" action=")" + server.base() + R"(/signin"></form>)"), "text/html");
    // Not visible ASCII: not taken for the confirmation page.
    if (q.query.starts_with("id=ODDTYPE&")) return HttpTestReply::text("<html>odd", "text/html; x=\x01");
    if (q.query.starts_with("id=ENDLESS&")) return HttpTestReply::endless("text/html");
    return HttpTestReply::text("unexpected");
  });
  server.on("/signin", [](const HttpTestRequest&) {
    return HttpTestReply::text("<!DOCTYPE html><title>Sign in</title>", "text/html");
  });
  HttpClient client = cookie_client();
  const Hosts hosts = hosts_at(server.base());

  EXPECT_EQ(opened_body(client, hosts, "https://drive.google.com/file/d/SMALL/view"), "small file");
  EXPECT_EQ(opened_body(client, hosts, "https://DOCS.google.com/open?id=NOFORM"),
            "error: Google Drive returned an unexpected page");
  EXPECT_EQ(opened_body(client, hosts, "https://drive.google.com/open?id=NOACTION"),
            "error: Google Drive returned an unexpected page");
  // A folder link fails with the folder message.
  EXPECT_EQ(opened_body(client, hosts, "https://drive.google.com/drive/folders/1AbCdEf"),
            "error: " + std::string(kDriveFolderMessage));
  // A content type with a control byte is not taken for the HTML page, so the body comes back as
  // the file.
  EXPECT_EQ(opened_body(client, hosts, "https://drive.google.com/open?id=ODDTYPE"), "<html>odd");
  // An endless HTML answer is cut off at 16 MiB with the Drive error prefix.
  EXPECT_EQ(opened_body(client, hosts, "https://drive.google.com/open?id=ENDLESS"),
            "error: Google Drive request failed: answer larger than 16 MiB");

  // The confirmation happens once: a sign-in page behind it is handed back,
  // and the callers recognise it as HTML.
  const std::string signin = opened_body(client, hosts, "https://drive.google.com/open?id=SIGNIN");
  EXPECT_EQ(signin, "<!DOCTYPE html><title>Sign in</title>");
  EXPECT_TRUE(looks_like_html(signin));

  // drive_file_fetch takes a bare file id; an unreachable host gives the Drive failure prefix.
  auto gone = drive_file_fetch(client, hosts_at("http://127.0.0.1:1"), "X");
  ASSERT_FALSE(gone.ok());
  EXPECT_TRUE(gone.error().starts_with("Google Drive request failed: ")) << gone.error();
}

// The fake server echoes the query it received: every "dl=0" becomes "dl=1", even inside another
// value, a missing dl is appended, and "dl=1" stays.
TEST(LinkOpener, DropboxLinksAskForTheFile) {
  FakeHttpServer server;
  server.on("/dropbox.com/s/abc/Song.zip", [](const HttpTestRequest& q) { return HttpTestReply::text(q.query); });
  HttpClient client = cookie_client();
  // The configured hosts point at a dead port, so only the link's own address can answer.
  const Hosts hosts = hosts_at("http://127.0.0.1:1");
  const std::string link = server.base() + "/dropbox.com/s/abc/Song.zip";
  const std::pair<std::string, std::string> cases[] = {
      {"?dl=0", "dl=1"}, {"?rlkey=k&dl=0&x=dl=0", "rlkey=k&dl=1&x=dl=1"}, {"", "dl=1"}, {"?rlkey=k", "rlkey=k&dl=1"},
      {"?dl=1", "dl=1"},
  };
  for (const auto& [query, seen] : cases) EXPECT_EQ(opened_body(client, hosts, link + query), seen) << query;

  // The service name is matched regardless of case ("DropBox"), and a dead port gives the Dropbox
  // failure prefix.
  auto gone = open_link(client, hosts, "http://127.0.0.1:1/www.DropBox.com/s/x");
  ASSERT_FALSE(gone.ok());
  EXPECT_TRUE(gone.error().starts_with("Dropbox download failed: ")) << gone.error();
}

// The page's download button href is followed, with a browser User-Agent, to the file; the other
// pages cover no button, a button without href and an endless answer.
TEST(LinkOpener, MediafirePageLeadsToTheFile) {
  FakeHttpServer server;
  const auto page = [&](const HttpTestRequest&) {
    return HttpTestReply::text(R"(<html><a class="input popsok" aria-label="Download file" href=")" + server.base() +
                                   R"(/dl/Song.rar" id="downloadButton" rel="nofollow">Download</a></html>)",
                               "text/html");
  };
  server.on("/mediafire.com/file/abc/Song.rar/file", page);
  server.on("/www.MediaFire.com/file/abc", page);
  server.on("/mediafire.com/file/none", [](const HttpTestRequest&) {
    return HttpTestReply::text("<html><p>Invalid or deleted file</p></html>", "text/html");
  });
  server.on("/mediafire.com/file/nohref", [](const HttpTestRequest&) {
    return HttpTestReply::text(R"(<html><a id="downloadButton">x</a></html>)", "text/html");
  });
  server.on("/mediafire.com/file/endless", [](const HttpTestRequest&) { return HttpTestReply::endless("text/html"); });
  server.on("/dl/Song.rar", [](const HttpTestRequest& q) {
    return HttpTestReply::text("Rar!\x1A\x07 from " + q.header("User-Agent").value_or("-"));
  });
  HttpClient client = cookie_client();
  const Hosts hosts = hosts_at("http://127.0.0.1:1");
  EXPECT_EQ(opened_body(client, hosts, server.base() + "/www.MediaFire.com/file/abc"), "Rar!\x1A\x07 from Mozilla/5.0");
  EXPECT_EQ(opened_body(client, hosts, server.base() + "/mediafire.com/file/abc/Song.rar/file"),
            "Rar!\x1A\x07 from Mozilla/5.0");
  EXPECT_EQ(opened_body(client, hosts, server.base() + "/mediafire.com/file/none"),
            "error: Could not find the Mediafire download link");
  EXPECT_EQ(opened_body(client, hosts, server.base() + "/mediafire.com/file/nohref"),
            "error: Could not find the Mediafire download link");
  EXPECT_EQ(opened_body(client, hosts, server.base() + "/mediafire.com/file/endless"),
            "error: Mediafire request failed: answer larger than 16 MiB");

  // mediafire_fetch called directly on an unreachable address fails with its own prefix.
  auto gone = mediafire_fetch(client, "http://127.0.0.1:1/mediafire.com/x");
  ASSERT_FALSE(gone.ok());
  EXPECT_TRUE(gone.error().starts_with("Mediafire request failed: ")) << gone.error();
}
