/*
 * Runs the HTTP client and the download helpers against a local fake server, whose handlers build
 * each reply and can chunk, cut off, stall, lie about or endlessly repeat a body. Tests cover
 * profiles and cookies, request encoding, redirects and scheme limits, then the memory, file and
 * unnamed temporary downloads with their size caps, disk reserve, .part handling and progress
 * events. Progress events go through a sink into the shared Events log, which the tests read after
 * the downloads finish. A response comes from send first and is then handed to exactly one body
 * reader.
 */
#include "online/http_client.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <future>
#include <mutex>

#include "core/unique_fd.hpp"
#include "online/download.hpp"
#include "online/progress.hpp"
#include "support/files.hpp"
#include "support/http_fake_server.hpp"
#include "support/temp_dir.hpp"

using namespace brevanta;
using test::FakeHttpServer;
using test::HttpTestReply;
using test::HttpTestRequest;

namespace {

// Records a construction error as a non-fatal failure that shows its message.
HttpClient client_of(HttpProfile profile) {
  auto c = HttpClient::make(profile);
  EXPECT_TRUE(c.ok()) << c.error();
  return std::move(c.value());
}

// Only transport failures count here: an HTTP error status still comes back as an ok response, as
// the 404 case shows.
HttpResponse fetch(HttpClient& client, const HttpRequest& request) {
  auto r = client.send(request);
  EXPECT_TRUE(r.ok()) << r.error();
  return std::move(r.value());
}

// Records events as "name payload" lines.
struct Events {
  // Guards lines, since the concurrent test emits events from two threads into one Events.
  std::mutex mutex;
  std::vector<std::string> lines;
  EmitEvent sink() {
    // The sink captures this, so the Events object must outlive every reporter holding the sink.
    return [this](std::string_view name, std::string payload) {
      std::lock_guard lock(mutex);
      // The event name and JSON payload joined by one space, e.g. "chorus-progress {...}".
      lines.push_back(std::string(name) + " " + payload);
    };
  }
};

// Repeating a to z, so a body that is shifted, cut short or duplicated no longer compares equal;
// body_of(28) ends in "ab".
std::string body_of(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
  return s;
}

// Sorted so comparisons do not depend on directory order; tests use it to prove no .part or
// temporary name is left behind.
std::vector<std::string> names_in(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A port that refuses connections: a server that has already gone.
std::string dead_base() {
  // The server exists only inside this function, while its base URL is returned.
  FakeHttpServer gone;
  return gone.base();
}

}  // namespace

// The Plain profile drops the Set-Cookie it receives, the Cookies profile sends it back on the
// next request, and a separate client starts with an empty jar.
TEST(HttpClient, ProfilesHeadersAndCookies) {
  FakeHttpServer server;
  server.on("/set", [](const HttpTestRequest&) {
    auto r = HttpTestReply::text("set");
    r.headers.emplace_back("Set-Cookie", "session=abc; Path=/");
    return r;
  });
  // Echoes the Cookie header, or "-" when none was sent.
  server.on("/echo", [](const HttpTestRequest& q) { return HttpTestReply::text(q.header("Cookie").value_or("-")); });

  for (auto profile : {HttpProfile::Plain, HttpProfile::Cookies}) {
    HttpClient client = client_of(profile);
    auto first = fetch(client, http_get(server.base() + "/set"));
    EXPECT_EQ(read_body(first).value(), "set");
    auto second = fetch(client, http_get(server.base() + "/echo"));
    EXPECT_EQ(read_body(second).value(), profile == HttpProfile::Cookies ? "session=abc" : "-");
  }
  // A fresh client starts with no cookies.
  HttpClient fresh = client_of(HttpProfile::Cookies);
  auto echo = fetch(fresh, http_get(server.base() + "/echo"));
  EXPECT_EQ(read_body(echo).value(), "-");

  const auto log = server.requests();
  ASSERT_FALSE(log.empty());
  for (const auto& q : log) {
    EXPECT_EQ(q.header("Accept"), "*/*");
    EXPECT_FALSE(q.header("User-Agent")) << "no default user agent";
  }
}

TEST(HttpClient, RequestBodiesAndBrowserAgent) {
  FakeHttpServer server;
  // Replies with method, content type, body, user agent and X-Requested-With joined by "|", so a
  // missing header shows as an empty field.
  server.on("/post", [](const HttpTestRequest& q) {
    return HttpTestReply::text(q.method + "|" + q.header("Content-Type").value_or("") + "|" + q.body + "|" +
                               q.header("User-Agent").value_or("") + "|" + q.header("X-Requested-With").value_or(""));
  });
  HttpClient client = client_of(HttpProfile::Plain);

  // Form encoding turns a space into "+", "&" into "%26" and non-ASCII bytes into uppercase
  // percent escapes, leaves "*-._" alone, and escapes "~" as "%7E".
  HttpRequest form = http_post_form(server.base() + "/post", {{"text", "a b&c"}, {"page", "2"}, {"é", "*-._~"}});
  form.headers.emplace_back("X-Requested-With", "XMLHttpRequest");
  auto r1 = fetch(client, form);
  EXPECT_EQ(read_body(r1).value(),
            "POST|application/x-www-form-urlencoded|text=a+b%26c&page=2&%C3%A9=*-._%7E||XMLHttpRequest");

  // with_browser_agent sets the User-Agent to exactly "Mozilla/5.0"; the JSON body goes unchanged
  // with its own content type.
  auto r2 = fetch(client, with_browser_agent(http_post_json(server.base() + "/post", R"({"q":1})")));
  EXPECT_EQ(read_body(r2).value(), R"(POST|application/json|{"q":1}|Mozilla/5.0|)");
}

// /a answers 301 with a relative location, /b answers 307 with an absolute one, and /c is the
// final page.
TEST(HttpClient, StatusesRedirectsAndTransportFailures) {
  FakeHttpServer server;
  server.on("/a", [&](const HttpTestRequest&) { return HttpTestReply::redirect("/b", 301); });
  server.on("/b", [&](const HttpTestRequest&) { return HttpTestReply::redirect(server.base() + "/c", 307); });
  server.on("/c", [](const HttpTestRequest&) {
    auto r = HttpTestReply::text("final");
    r.headers.emplace_back("X-Hop", "c");
    return r;
  });
  server.on("/loop", [](const HttpTestRequest&) { return HttpTestReply::redirect("/loop"); });
  server.on("/to-file", [](const HttpTestRequest&) { return HttpTestReply::redirect("file:///etc/passwd"); });
  HttpClient client = client_of(HttpProfile::Plain);

  auto followed = fetch(client, http_get(server.base() + "/a"));
  EXPECT_EQ(followed.status(), 200);
  // Header lookup ignores case: "x-hop" finds "X-Hop".
  EXPECT_EQ(followed.header("x-hop"), "c");
  EXPECT_EQ(followed.header("Location"), std::nullopt) << "only the final answer's headers";
  EXPECT_EQ(read_body(followed).value(), "final");

  // A 404 is a response, not an error; is_success and download_failed_status judge the status
  // afterwards.
  auto missing = fetch(client, http_get(server.base() + "/nothing-here"));
  EXPECT_EQ(missing.status(), 404);
  EXPECT_FALSE(is_success(missing));
  EXPECT_EQ(download_failed_status(missing), "Download failed (HTTP 404)");

  auto loop = client.send(http_get(server.base() + "/loop"));
  ASSERT_FALSE(loop.ok());
  EXPECT_NE(loop.error().find("redirect"), std::string::npos) << loop.error();
  const auto log = server.requests();
  // /loop redirects to itself; 11 requests are the first plus the ten redirects followed before
  // send fails.
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const HttpTestRequest& q) { return q.path == "/loop"; }), 11)
      << "the first request and ten redirects";

  // Links from pages never reach other schemes, directly or by redirect.
  EXPECT_FALSE(client.send(http_get("file:///etc/passwd")).ok());
  EXPECT_FALSE(client.send(http_get(server.base() + "/to-file")).ok());

  // The error text is not pinned, only required to be present.
  auto refused = client.send(http_get(dead_base() + "/x"));
  ASSERT_FALSE(refused.ok());
  EXPECT_FALSE(refused.error().empty());
}

// Runs once each with a Content-Length, chunked framing and close-delimited framing, the server
// writing 10000 bytes per piece.
TEST(HttpDownload, MemoryDownloadOneCallPerChunk) {
  FakeHttpServer server;
  const std::string body = body_of(40000);
  for (auto framing :
       {HttpTestReply::Framing::Length, HttpTestReply::Framing::Chunked, HttpTestReply::Framing::Close}) {
    server.on("/f", [&, framing](const HttpTestRequest&) {
      HttpTestReply r;
      r.body = body;
      r.framing = framing;
      r.piece = 10000;
      return r;
    });
    HttpClient client = client_of(HttpProfile::Plain);
    auto response = fetch(client, http_get(server.base() + "/f"));
    // Only the Length framing announces a total; the other two report 0.
    const uint64_t announced = framing == HttpTestReply::Framing::Length ? body.size() : 0;
    EXPECT_EQ(response.announced_total(), announced);
    std::vector<std::pair<uint64_t, uint64_t>> calls;
    // The callback gets the cumulative bytes received and the announced total.
    auto got =
        memory_download(response, [&](uint64_t received, uint64_t total) { calls.emplace_back(received, total); });
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(got.value(), body);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().first, body.size());
    uint64_t previous = 0;
    for (const auto& [received, total] : calls) {
      // Received must rise strictly and end at the full 40000 bytes.
      EXPECT_GT(received, previous) << "every call is one new chunk";
      previous = received;
      EXPECT_EQ(total, announced) << "no announced length: 0 throughout";
    }
  }
}

TEST(HttpDownload, MemoryDownloadCutOffAndCeiling) {
  FakeHttpServer server;
  const std::string body = body_of(5000);
  // cut_after closes the connection mid-body: after 1200 bytes here, after 2000 in the chunked
  // case.
  server.on("/cut", [&](const HttpTestRequest&) {
    HttpTestReply r;
    r.body = body;
    r.cut_after = 1200;
    return r;
  });
  server.on("/cut-chunked", [&](const HttpTestRequest&) {
    HttpTestReply r;
    r.body = body;
    r.framing = HttpTestReply::Framing::Chunked;
    r.piece = 1000;
    r.cut_after = 2000;
    return r;
  });
  server.on("/body", [&](const HttpTestRequest&) {
    HttpTestReply r;
    r.body = body;
    r.framing = HttpTestReply::Framing::Close;
    return r;
  });
  HttpClient client = client_of(HttpProfile::Plain);

  for (const char* path : {"/cut", "/cut-chunked"}) {
    auto response = fetch(client, http_get(server.base() + path));
    // A null progress callback is accepted.
    auto got = memory_download(response, nullptr);
    ASSERT_FALSE(got.ok()) << path;
    EXPECT_TRUE(got.error().starts_with("Download interrupted: ")) << got.error();
  }

  // Exactly at the ceiling is accepted; one byte more is not.
  auto exact = fetch(client, http_get(server.base() + "/body"));
  // The third argument is an inclusive ceiling: 5000 bytes with a ceiling of 5000 pass, with 4999
  // they fail. The Close framing announces no length, so the ceiling is hit while reading.
  EXPECT_EQ(memory_download(exact, nullptr, body.size()).value(), body);
  auto over = fetch(client, http_get(server.base() + "/body"));
  auto refused = memory_download(over, nullptr, body.size() - 1);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "This pack is too large to download.");
  // 6442450944 is 6 × 1024³ bytes, that is 6 GiB.
  EXPECT_EQ(kPackDownloadLimit, 6442450944u);
}

// The server sends headers, then holds 3 s without body bytes; with stall_seconds 1 the client
// gives up first.
TEST(HttpDownload, SilentConnectionIsGivenUp) {
  FakeHttpServer server;
  server.on("/stall", [](const HttpTestRequest&) {
    HttpTestReply r;
    r.body = body_of(1000);
    r.cut_after = 0;  // headers, then silence
    r.hold = std::chrono::milliseconds(3000);
    return r;
  });
  // Only stall_seconds is set; other options keep their defaults.
  auto client = HttpClient::make(HttpProfile::Plain, HttpClientOptions{.stall_seconds = 1});
  auto response = fetch(client.value(), http_get(server.base() + "/stall"));
  auto got = memory_download(response, nullptr);
  ASSERT_FALSE(got.ok());
  EXPECT_TRUE(got.error().starts_with("Download interrupted: ")) << got.error();
  // The word "slow" marks the client's own stall timeout rather than a closed connection.
  EXPECT_NE(got.error().find("slow"), std::string::npos) << "given up before the server hung up: " << got.error();
}

// file_download writes into "<name>.part" and moves it into place, picks a free name when the
// target exists, removes the .part on failure, and refuses a .part name already held by a link.
TEST(HttpDownload, FileDownloadThroughPartFile) {
  test::TempDir dir;
  FakeHttpServer server;
  const std::string body = body_of(30000);
  server.on("/chart.sng", [&](const HttpTestRequest&) {
    HttpTestReply r;
    r.body = body;
    r.piece = 10000;
    return r;
  });
  server.on("/cut.sng", [&](const HttpTestRequest&) {
    HttpTestReply r;
    r.body = body;
    r.cut_after = 100;
    return r;
  });
  Events events;
  // Chorus events are named "chorus-progress" and carry the key as "md5".
  const ProgressReporter progress(events.sink(), ProgressKind::Chorus, "ABCDEF");
  HttpClient client = client_of(HttpProfile::Plain);

  auto first = fetch(client, http_get(server.base() + "/chart.sng"));
  auto path1 = file_download(first, dir / "Song.sng", progress);
  ASSERT_TRUE(path1.ok()) << path1.error();
  EXPECT_EQ(path1.value(), dir / "Song.sng");
  EXPECT_EQ(test::slurp(path1.value()), body);
  EXPECT_FALSE(std::filesystem::exists(dir / "Song.sng.part"));
  // The last chunk gives a done:false event with full counts, then a done:true event with the same
  // counts.
  ASSERT_GE(events.lines.size(), 2u);
  EXPECT_EQ(events.lines.back(), R"(chorus-progress {"md5":"ABCDEF","received":30000,"total":30000,"done":true})");
  EXPECT_EQ(events.lines[events.lines.size() - 2],
            R"(chorus-progress {"md5":"ABCDEF","received":30000,"total":30000,"done":false})");

  auto second = fetch(client, http_get(server.base() + "/chart.sng"));
  auto path2 = file_download(second, dir / "Song.sng", progress);
  ASSERT_TRUE(path2.ok());
  // The first Song.sng still exists, so the second download is numbered as free_path would.
  EXPECT_EQ(path2.value(), dir / "Song (2).sng");

  const size_t before = events.lines.size();
  auto cut = fetch(client, http_get(server.base() + "/cut.sng"));
  auto failed = file_download(cut, dir / "Cut.sng", progress);
  ASSERT_FALSE(failed.ok());
  EXPECT_TRUE(failed.error().starts_with("Download interrupted: ")) << failed.error();
  EXPECT_FALSE(std::filesystem::exists(dir / "Cut.sng.part")) << "a failed download leaves nothing behind";
  EXPECT_FALSE(std::filesystem::exists(dir / "Cut.sng"));
  for (size_t i = before; i < events.lines.size(); ++i)
    EXPECT_EQ(events.lines[i].find("\"done\":true"), std::string::npos) << "no event marks a failure";

  // The .part name is written, never a link planted there.
  std::filesystem::create_symlink(dir / "Song.sng", dir / "Trap.sng.part");
  auto trap = fetch(client, http_get(server.base() + "/chart.sng"));
  auto refused = file_download(trap, dir / "Trap.sng", progress);
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(refused.error().starts_with("Cannot create file: ")) << refused.error();
  EXPECT_EQ(test::slurp(dir / "Song.sng"), body);
}

TEST(HttpDownload, ProgressPayloads) {
  // Arguments are kind, key, received, total, done and extracting. Chorus omits the extracting
  // field, RhythmVerse names the key "fileId", Catalog names it "key", and a quote in the key is
  // escaped.
  EXPECT_EQ(progress_payload(ProgressKind::Chorus, "m", 1, 2, false, true),
            R"({"md5":"m","received":1,"total":2,"done":false})");
  EXPECT_EQ(progress_payload(ProgressKind::RhythmVerse, "f\"1", 3, 0, true, false),
            R"({"fileId":"f\"1","received":3,"total":0,"done":true,"extracting":false})");
  EXPECT_EQ(progress_payload(ProgressKind::Catalog, "Pack", 1, 1, true, true),
            R"({"key":"Pack","received":1,"total":1,"done":true,"extracting":true})");
  Events events;
  // A single chunk call emits one event, with done and extracting both false.
  ProgressReporter(events.sink(), ProgressKind::Catalog, "P").chunk(5, 9);
  ASSERT_EQ(events.lines.size(), 1u);
  EXPECT_EQ(events.lines[0], R"(catalog-progress {"key":"P","received":5,"total":9,"done":false,"extracting":false})");
}

// Two threads each use their own client and reporter but share one Events; each line must carry
// exactly one key, and each key's received count must rise to the full body.
TEST(HttpDownload, ConcurrentDownloadsKeepTheirKeys) {
  FakeHttpServer server;
  const std::string body = body_of(20000);
  server.on("/f", [&](const HttpTestRequest&) {
    HttpTestReply r;
    r.body = body;
    r.piece = 2000;
    return r;
  });
  Events events;
  auto run = [&](std::string key) {
    HttpClient client = client_of(HttpProfile::Cookies);
    auto response = fetch(client, http_get(server.base() + "/f"));
    const ProgressReporter progress(events.sink(), ProgressKind::RhythmVerse, key);
    auto got = memory_download(response, [&](uint64_t r, uint64_t t) { progress.chunk(r, t); });
    EXPECT_EQ(got.value(), body);
  };
  // The key strings become each thread's ProgressReporter key.
  std::thread a(run, "one"), b(run, "two");
  a.join();
  b.join();
  uint64_t last_one = 0, last_two = 0;
  for (const auto& line : events.lines) {
    const bool one = line.find(R"("fileId":"one")") != std::string::npos;
    const bool two = line.find(R"("fileId":"two")") != std::string::npos;
    ASSERT_TRUE(one != two) << line;
    // 11 is the length of "\"received\":", so the number starts right after it; stoull stops at
    // the following comma.
    const auto at = line.find("\"received\":") + 11;
    const uint64_t received = std::stoull(line.substr(at));
    uint64_t& last = one ? last_one : last_two;
    EXPECT_GT(received, last) << "each stream rises on its own";
    last = received;
  }
  EXPECT_EQ(last_one, body.size());
  EXPECT_EQ(last_two, body.size());
}

TEST(HttpDownload, PartNameHeldByAFifoNeverBlocks) {
  // Without a reader, opening the FIFO for writing would wait for one; with
  // one, the body would go down the pipe and the pipe be renamed into place.
  FakeHttpServer server;
  const std::string body = body_of(30000);
  server.on("/chart.sng", [&](const HttpTestRequest&) {
    HttpTestReply r;
    r.body = body;
    return r;
  });
  for (const bool with_reader : {false, true}) {
    SCOPED_TRACE(with_reader ? "with a reader" : "without a reader");
    test::TempDir dir;
    const auto fifo = dir / "Song.sng.part";
    // The FIFO takes the .part name before the download starts.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opened non-blocking, a reader does not wait for a writer; -1 means no reader.
    UniqueFd reader(with_reader ? ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1);
    Events events;
    const ProgressReporter progress(events.sink(), ProgressKind::Chorus, "f");
    HttpClient client = client_of(HttpProfile::Plain);
    auto response = fetch(client, http_get(server.base() + "/chart.sng"));
    // Run asynchronously so a blocked open shows up as a timeout, not a hung test.
    auto running = std::async(std::launch::async, [&] { return file_download(response, dir / "Song.sng", progress); });
    if (running.wait_for(std::chrono::seconds(20)) == std::future_status::timeout) {
      // Opening a reader lets a blocked writer finish, so wait returns; without it the future
      // could not complete.
      const UniqueFd release(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));  // lets the writer go on
      running.wait();
      FAIL() << "the download blocked on the FIFO";
    }
    auto saved = running.get();
    ASSERT_TRUE(saved.ok()) << saved.error();
    // The result is a regular file holding the body and the only entry, so the FIFO was neither
    // used as the output nor left behind.
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "Song.sng"));
    EXPECT_EQ(test::slurp(dir / "Song.sng"), body);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"Song.sng"});
  }
}

TEST(HttpDownload, DiskReserveStopsDownloadsAndLeavesNothing) {
  FakeHttpServer server;
  const std::string body = body_of(30000);
  server.on("/length", [&](const HttpTestRequest&) {
    HttpTestReply r;
    r.body = body;
    return r;
  });
  server.on("/chunked", [&](const HttpTestRequest&) {
    HttpTestReply r;
    r.body = body;
    r.framing = HttpTestReply::Framing::Chunked;
    return r;
  });
  // A reserve no disk has: the announced length fails before the first
  // write, a body of unknown length at its first chunk.
  const DiskLimits full{.keep_free_bytes = UINT64_MAX / 2};
  test::TempDir dir;
  HttpClient client = client_of(HttpProfile::Plain);
  Events events;
  const ProgressReporter progress(events.sink(), ProgressKind::Chorus, "f");
  for (const std::string path : {"/length", "/chunked"}) {
    SCOPED_TRACE(path);
    auto to_file = fetch(client, http_get(server.base() + path));
    auto saved = file_download(to_file, dir / "Song.sng", progress, full);
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error(), kDownloadDiskFullMessage);
    auto unnamed = fetch(client, http_get(server.base() + path));
    // temp_download stores the body in an unnamed file inside the given folder.
    auto held = temp_download(unnamed, dir.path(), nullptr, full);
    ASSERT_FALSE(held.ok());
    EXPECT_EQ(held.error(), kDownloadDiskFullMessage);
  }
  // Neither failure left a .part or temporary file behind.
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{});
  // A disk-full refusal emits no progress event at all.
  EXPECT_TRUE(events.lines.empty()) << events.lines.front();
  // The usual reserve on this disk lets it through.
  auto fine = fetch(client, http_get(server.base() + "/chunked"));
  auto held = temp_download(fine, dir.path(), nullptr);
  ASSERT_TRUE(held.ok()) << held.error();
  // The unnamed file is mapped to read the body back.
  EXPECT_EQ(held.value().map().value().view(), body);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{}) << "the file has no name";
}

TEST(HttpDownload, ABodyThatDisagreesWithItsLengthIsNoSuccess) {
  FakeHttpServer server;
  const std::string body = body_of(200);
  // Builds a handler for a close-delimited reply whose Content-Length header claims announced
  // bytes while all 200 are sent.
  const auto lying = [&](size_t announced) {
    return [&body, announced](const HttpTestRequest&) {
      HttpTestReply r;
      r.framing = HttpTestReply::Framing::Close;
      r.headers.emplace_back("Content-Length", std::to_string(announced));
      r.body = body;
      return r;
    };
  };
  server.on("/short", lying(100));  // curl stops at 100 bytes and would call that the file
  server.on("/long", lying(400));
  struct Case {
    std::string path;
    std::string error;  // a prefix
  };
  // Announcing 100 and sending 200 reports that more than announced arrived; announcing 400 and
  // closing after 200 reports an interruption.
  const Case cases[] = {
      {"/short", "Download incomplete: the server sent more than the 100 bytes it announced."},
      {"/long", "Download interrupted: "},
  };
  test::TempDir dir;
  HttpClient client = client_of(HttpProfile::Plain);
  Events events;
  const ProgressReporter progress(events.sink(), ProgressKind::Chorus, "f");
  // Both file and memory downloads must fail with the same error prefix.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto to_file = fetch(client, http_get(server.base() + c.path));
    auto saved = file_download(to_file, dir / "Song.sng", progress);
    ASSERT_FALSE(saved.ok());
    EXPECT_TRUE(saved.error().starts_with(c.error)) << saved.error();
    auto to_memory = fetch(client, http_get(server.base() + c.path));
    auto held = memory_download(to_memory, nullptr);
    ASSERT_FALSE(held.ok());
    EXPECT_TRUE(held.error().starts_with(c.error)) << held.error();
  }
  // The failed file downloads left no file or .part behind.
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{});
}

TEST(HttpDownload, EndlessBodiesEndAtTheirCaps) {
  FakeHttpServer server;
  // A 64 KiB chunked body repeated UINT64_MAX times, so only a cap ends the read.
  server.on("/endless", [](const HttpTestRequest&) {
    HttpTestReply r;
    r.framing = HttpTestReply::Framing::Chunked;
    r.body = body_of(64 * 1024);
    r.repeat = UINT64_MAX;
    return r;
  });
  server.on("/announced", [](const HttpTestRequest&) {
    HttpTestReply r;
    // 2 << 20 is 2 MiB, sent with a Content-Length.
    r.body = body_of(2 << 20);
    return r;
  });
  test::TempDir dir;
  HttpClient client = client_of(HttpProfile::Plain);
  Events events;
  const ProgressReporter progress(events.sink(), ProgressKind::Chorus, "f");
  // max_bytes caps the size of one file: 1 MiB here.
  const DiskLimits one_mib{.max_bytes = 1 << 20};
  const auto get = [&](const std::string& path) { return fetch(client, http_get(server.base() + path)); };

  auto page = get("/endless");
  // read_body has a default cap of 16 MiB; passing 1 << 20 gives the 1 MiB message.
  EXPECT_EQ(read_body(page).error(), "answer larger than 16 MiB");
  auto small_page = get("/announced");
  EXPECT_EQ(read_body(small_page, 1 << 20).error(), "answer larger than 1 MiB");
  auto pack = get("/endless");
  // memory_download's ceiling gives the pack message, while file_download and temp_download with
  // max_bytes give the file message.
  EXPECT_EQ(memory_download(pack, nullptr, 1 << 20).error(), kPackTooLargeMessage);
  auto chart = get("/endless");
  EXPECT_EQ(file_download(chart, dir / "Song.sng", progress, one_mib).error(), kFileTooLargeMessage);
  auto file = get("/endless");
  EXPECT_EQ(temp_download(file, dir.path(), nullptr, one_mib).error(), kFileTooLargeMessage);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{});

  // A length announced above the cap fails before anything is written.
  const size_t before = events.lines.size();
  auto announced = get("/announced");
  EXPECT_EQ(file_download(announced, dir / "Song.sng", progress, one_mib).error(), kFileTooLargeMessage);
  // No event was emitted, so the 2 MiB announced length was refused before any write.
  EXPECT_EQ(events.lines.size(), before);
}
