/*
 * Turns libcurl's push-style transfers into chunks the caller pulls. HttpClient::send puts one
 * easy handle in its own multi handle, drives it until the first body chunk or the end, and
 * returns an HttpResponse that owns the Transfer. next_chunk then hands out one chunk per call,
 * and curl is paused whenever a second chunk arrives before the first is taken. The header
 * callback keeps only the final response's status and fields, and three routes flag a body longer
 * than its Content-Length. Shared holds the curl share handle and is kept alive by the client and
 * by each transfer.
 */
#include "online/http_client.hpp"

#include <curl/curl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/ascii_case.hpp"

namespace brevanta {
namespace {

constexpr long kMaxRedirects = 10;
constexpr long kReceiveBuffer = 64 * 1024;

// Only the end also drops CR and LF, which clears the line ending that curl leaves on each header
// line.
std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// Bytes still waiting on a connection whose response is complete are body
// past its Content-Length: curl reads no further than the announced length.
bool bytes_waiting(curl_socket_t fd) {
  // MSG_PEEK leaves the byte in place and MSG_DONTWAIT keeps the call from blocking; a closed peer
  // (0) and an empty queue (-1) both count as nothing waiting.
  char byte = 0;
  return fd != CURL_SOCKET_BAD && ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

CURLcode global_init() {
  static const CURLcode rc = curl_global_init(CURL_GLOBAL_DEFAULT);
  return rc;
}

}  // namespace

struct HttpClient::Shared {
  CURLSH* share = nullptr;
  HttpProfile profile = HttpProfile::Plain;
  Shared() = default;
  Shared(const Shared&) = delete;
  Shared& operator=(const Shared&) = delete;
  ~Shared() {
    if (share) curl_share_cleanup(share);
  }
};

// HttpResponse holds this through a unique_ptr, so the pointer handed to each curl callback stays
// valid when the response is moved.
struct HttpResponse::Transfer {
  std::shared_ptr<HttpClient::Shared> shared;  // outlives the easy handle that uses it
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  curl_slist* header_list = nullptr;
  char errbuf[CURL_ERROR_SIZE] = {};

  // Reset by every status line, so after redirects these describe the last header block seen.
  long status = 0;
  HttpFields headers;
  bool saw_location = false;
  bool final_headers = false;

  // One body chunk waits here until it is pulled; curl is paused meanwhile.
  std::string pending;
  // has_pending marks `pending` as holding a chunk not yet pulled; paused records that on_body
  // refused a chunk, so curl must be resumed before more data can arrive.
  bool has_pending = false;
  bool paused = false;

  bool overran = false;
  // Bytes left on the connection can only be read as excess body on plain
  // HTTP/1 with a Content-Length: TLS sends close_notify after the body, and
  // HTTP/2 frames of its own.
  bool may_peek = false;

  bool finished = false;
  CURLcode result = CURLE_OK;
  std::string multi_error;

  Transfer() = default;
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  // The easy handle leaves the multi handle before either is cleaned up. `shared`, as the first
  // member, is destroyed after this body runs, so the share handle outlives both.
  ~Transfer() {
    if (easy && multi) curl_multi_remove_handle(multi, easy);
    if (easy) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
    curl_slist_free_all(header_list);
  }

  std::string error_text() const {
    if (!multi_error.empty()) return multi_error;
    if (errbuf[0] != '\0') return errbuf;
    return curl_easy_strerror(result);
  }

  // Every header block ends with a blank line; a redirect that curl is about
  // to follow, or an interim 1xx answer, is not the final response.
  void header_line(std::string_view line) {
    line = trim_blanks(line);
    if (line.starts_with("HTTP/")) {
      headers.clear();
      saw_location = false;
      final_headers = false;
      may_peek = false;
      status = 0;
      const size_t sp = line.find(' ');
      if (sp != std::string_view::npos) {
        // Reads at most three digits right after the first space: "HTTP/1.1 302 Found" gives 302,
        // and a line with no space leaves status at 0.
        for (size_t i = sp + 1; i < line.size() && line[i] >= '0' && line[i] <= '9' && i < sp + 4; ++i)
          status = status * 10 + (line[i] - '0');
      }
      return;
    }
    if (line.empty()) {
      // A 302 with Location is a redirect that curl follows, so its block is not final; a 302
      // without Location, or a 304, is final. An interim 100 stays below 200 and is never final.
      const bool redirect = status >= 300 && status < 400 && status != 304 && saw_location;
      final_headers = status >= 200 && !redirect;
      if (final_headers) may_peek = plain_http1_with_length();
      return;
    }
    const size_t colon = line.find(':');
    // Lines without a colon are ignored. Names keep their case, and repeated names all stay, in
    // order.
    if (colon == std::string_view::npos) return;
    std::string_view name = trim_blanks(line.substr(0, colon));
    std::string_view value = trim_blanks(line.substr(colon + 1));
    if (equals_ignoring_ascii_case(name, "location")) saw_location = true;
    headers.emplace_back(std::string(name), std::string(value));
  }

  // True only for HTTP/1.0 or 1.1 over the http scheme with a known Content-Length; any failed
  // getinfo gives false.
  bool plain_http1_with_length() const {
    long version = 0;
    char* scheme = nullptr;
    curl_off_t length = -1;
    return curl_easy_getinfo(easy, CURLINFO_HTTP_VERSION, &version) == CURLE_OK &&
           (version == CURL_HTTP_VERSION_1_0 || version == CURL_HTTP_VERSION_1_1) &&
           curl_easy_getinfo(easy, CURLINFO_SCHEME, &scheme) == CURLE_OK && scheme &&
           equals_ignoring_ascii_case(scheme, "http") &&
           curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0;
  }

  void step() {
    int running = 0;
    const CURLMcode mc = curl_multi_perform(multi, &running);
    // A failure of the multi handle ends the transfer as a receive error carrying the multi text,
    // which error_text then prefers.
    if (mc != CURLM_OK) {
      finished = true;
      result = CURLE_RECV_ERROR;
      multi_error = curl_multi_strerror(mc);
      return;
    }
    int queued = 0;
    while (CURLMsg* m = curl_multi_info_read(multi, &queued)) {
      if (m->msg == CURLMSG_DONE && m->easy_handle == easy) {
        finished = true;
        result = m->data.result;
        curl_socket_t fd = CURL_SOCKET_BAD;
        if (result == CURLE_OK && may_peek && curl_easy_getinfo(easy, CURLINFO_ACTIVESOCKET, &fd) == CURLE_OK &&
            bytes_waiting(fd))
          overran = true;
      }
    }
    // Waits up to a second for socket activity when nothing is ready to hand out, so the loops
    // that pull chunks do not spin.
    if (!finished && !has_pending) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
  }
};

namespace {

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<HttpResponse::Transfer*>(user);
  t->header_line(std::string_view(data, size * count));
  // Returning the full size tells curl the header was taken; any other count would abort the
  // transfer.
  return size * count;
}

int on_close_socket(void* user, curl_socket_t fd) {
  auto* t = static_cast<HttpResponse::Transfer*>(user);
  // The last chance to peek: once the socket is closed, leftover bytes can no longer be seen.
  if (t->final_headers && t->may_peek && bytes_waiting(fd)) t->overran = true;
  return ::close(fd);
}

// When the excess came in one read with the rest, curl drops it and only says
// so in its informational text ("Excess found in a read" and later wordings).
int on_debug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  constexpr std::string_view kExcess = "Excess found";
  if (type == CURLINFO_TEXT && std::string_view(data, size).starts_with(kExcess))
    static_cast<HttpResponse::Transfer*>(user)->overran = true;
  return 0;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<HttpResponse::Transfer*>(user);
  const size_t n = size * count;
  // Only one chunk is held at a time, and a second one arriving before the first is pulled pauses
  // the transfer. A zero-length chunk leaves has_pending false, so nothing empty is handed out.
  if (t->has_pending) {
    t->paused = true;
    return CURL_WRITEFUNC_PAUSE;  // curl keeps these bytes and offers them again
  }
  t->pending.assign(data, n);
  t->has_pending = n > 0;
  return n;
}

}  // namespace

HttpRequest http_get(std::string url) { return HttpRequest{HttpMethod::Get, std::move(url), {}, {}}; }

HttpRequest http_post_form(std::string url, const HttpFields& fields) {
  return HttpRequest{HttpMethod::Post,
                     std::move(url),
                     {{"Content-Type", "application/x-www-form-urlencoded"}},
                     form_urlencode(fields)};
}

HttpRequest http_post_json(std::string url, std::string json) {
  return HttpRequest{HttpMethod::Post, std::move(url), {{"Content-Type", "application/json"}}, std::move(json)};
}

HttpRequest with_browser_agent(HttpRequest request) {
  request.headers.emplace_back("User-Agent", "Mozilla/5.0");
  return request;
}

std::string form_urlencode(const HttpFields& fields) {
  // Letters, digits and * - . _ pass through, a space becomes '+', and every other byte becomes
  // %XY in upper-case hex: the field {"q", "a b/c"} gives "q=a+b%2Fc".
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  auto encode = [&](std::string_view s) {
    for (unsigned char c : s) {
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
          c == '.' || c == '_') {
        out += static_cast<char>(c);
      } else if (c == ' ') {
        out += '+';
      } else {
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 15];
      }
    }
  };
  for (const auto& [name, value] : fields) {
    if (!out.empty()) out += '&';
    encode(name);
    out += '=';
    encode(value);
  }
  return out;
}

HttpResponse::HttpResponse(std::unique_ptr<Transfer> t) : t_(std::move(t)) {}
HttpResponse::HttpResponse(HttpResponse&&) noexcept = default;
HttpResponse& HttpResponse::operator=(HttpResponse&&) noexcept = default;
HttpResponse::~HttpResponse() = default;

long HttpResponse::status() const { return t_->status; }
const HttpFields& HttpResponse::headers() const { return t_->headers; }

std::optional<std::string_view> HttpResponse::header(std::string_view name) const {
  for (const auto& [n, v] : t_->headers) {
    if (equals_ignoring_ascii_case(n, name)) return std::string_view(v);
  }
  return std::nullopt;
}

uint64_t HttpResponse::announced_total() const {
  curl_off_t length = -1;
  // Gives 0 when the length is unknown, so the result cannot tell an unannounced length from an
  // empty body.
  if (curl_easy_getinfo(t_->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length < 0) return 0;
  return static_cast<uint64_t>(length);
}

bool HttpResponse::overran() const { return t_->overran; }

// A held chunk is returned before the finished state is checked, so the last chunk still comes out
// after curl is done. A clean end gives an empty optional and a failed one gives the error text. A
// paused transfer is resumed and the loop runs again; resuming may deliver the held bytes at once
// through on_body.
Result<std::optional<std::string>> HttpResponse::next_chunk() {
  Transfer& t = *t_;
  for (;;) {
    if (t.has_pending) {
      t.has_pending = false;
      return std::optional<std::string>(std::move(t.pending));
    }
    if (t.finished) {
      if (t.result == CURLE_OK && t.multi_error.empty()) return std::optional<std::string>();
      return fail(t.error_text());
    }
    if (t.paused) {
      t.paused = false;
      const CURLcode rc = curl_easy_pause(t.easy, CURLPAUSE_CONT);
      if (rc != CURLE_OK) {
        t.finished = true;
        t.result = rc;
      }
      continue;
    }
    t.step();
  }
}

HttpClient::HttpClient(std::shared_ptr<Shared> shared, HttpClientOptions options)
    : shared_(std::move(shared)), options_(options) {}
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;
HttpClient::~HttpClient() = default;

Result<HttpClient> HttpClient::make(HttpProfile profile, HttpClientOptions options) {
  if (const CURLcode rc = global_init(); rc != CURLE_OK) return fail(curl_easy_strerror(rc));
  auto shared = std::make_shared<Shared>();
  shared->profile = profile;
  shared->share = curl_share_init();
  if (!shared->share) return fail(curl_easy_strerror(CURLE_OUT_OF_MEMORY));
  // Every transfer of this client shares DNS results. Cookies are shared only under the Cookies
  // profile, where a failure to share them makes make fail.
  curl_share_setopt(shared->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  if (profile == HttpProfile::Cookies) {
    if (const CURLSHcode rc = curl_share_setopt(shared->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        rc != CURLSHE_OK)
      return fail(curl_share_strerror(rc));
  }
  return HttpClient(std::move(shared), options);
}

Result<HttpResponse> HttpClient::send(const HttpRequest& request) {
  auto t = std::make_unique<HttpResponse::Transfer>();
  t->shared = shared_;
  t->easy = curl_easy_init();
  t->multi = curl_multi_init();
  if (!t->easy || !t->multi) return fail(curl_easy_strerror(CURLE_FAILED_INIT));

  CURL* e = t->easy;
  CURLcode rc = CURLE_OK;
  // set skips every option after the first failure, and rc keeps that error, which is checked once
  // all options are applied. VERBOSE is turned on so that curl feeds its informational text to
  // on_debug.
  auto set = [&](CURLoption option, auto value) {
    if (rc == CURLE_OK) rc = curl_easy_setopt(e, option, value);
  };
  set(CURLOPT_ERRORBUFFER, t->errbuf);
  set(CURLOPT_URL, request.url.c_str());
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_SHARE, shared_->share);
  // Only the web: a link from a page must never reach file:// or other schemes.
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  set(CURLOPT_FOLLOWLOCATION, 1L);
  set(CURLOPT_MAXREDIRS, kMaxRedirects);
  set(CURLOPT_BUFFERSIZE, kReceiveBuffer);
  // A transfer slower than one byte per second for stall_seconds is aborted; a value of 0 or less
  // sets no such limit.
  if (options_.stall_seconds > 0) {
    set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    set(CURLOPT_LOW_SPEED_TIME, options_.stall_seconds);
  }
  // An empty cookie file name turns on curl's cookie engine without reading any file.
  if (shared_->profile == HttpProfile::Cookies) set(CURLOPT_COOKIEFILE, "");
  set(CURLOPT_HEADERFUNCTION, on_header);
  set(CURLOPT_HEADERDATA, t.get());
  set(CURLOPT_WRITEFUNCTION, on_body);
  set(CURLOPT_WRITEDATA, t.get());
  set(CURLOPT_CLOSESOCKETFUNCTION, on_close_socket);
  set(CURLOPT_CLOSESOCKETDATA, t.get());
  set(CURLOPT_DEBUGFUNCTION, on_debug);
  set(CURLOPT_DEBUGDATA, t.get());
  set(CURLOPT_VERBOSE, 1L);

  t->header_list = curl_slist_append(t->header_list, "Accept: */*");
  // An empty Expect header stops curl from sending "Expect: 100-continue" and waiting for an
  // answer before the POST body.
  if (request.method == HttpMethod::Post) t->header_list = curl_slist_append(t->header_list, "Expect:");
  for (const auto& [name, value] : request.headers) {
    const std::string line = name + ": " + value;
    if (curl_slist* grown = curl_slist_append(t->header_list, line.c_str())) t->header_list = grown;
  }
  set(CURLOPT_HTTPHEADER, t->header_list);
  // COPYPOSTFIELDS makes curl keep its own copy of the body, so `request` need not outlive the
  // response.
  if (request.method == HttpMethod::Post) {
    set(CURLOPT_POST, 1L);
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    set(CURLOPT_COPYPOSTFIELDS, request.body.c_str());
  }
  if (rc != CURLE_OK) return fail(curl_easy_strerror(rc));
  if (const CURLMcode mc = curl_multi_add_handle(t->multi, e); mc != CURLM_OK) return fail(curl_multi_strerror(mc));

  while (!t->has_pending && !t->finished) t->step();
  // The transfer was stepped until a chunk is waiting or it ended, so status and headers are known
  // here. An error makes send fail only if it came before the final headers; a later one is
  // reported by next_chunk.
  if (t->finished && t->result != CURLE_OK && !t->final_headers) return fail(t->error_text());
  return HttpResponse(std::move(t));
}

bool is_success(const HttpResponse& response) { return response.status() >= 200 && response.status() <= 299; }

// The announced length is checked before any byte is read. Each chunk is then compared with the
// room left, limit - body.size(), which cannot underflow because body never exceeds limit, and a
// body of exactly limit bytes is accepted. With a limit of 5 MiB the text reads "answer larger
// than 5 MiB".
Result<std::string> read_body(HttpResponse& response, uint64_t limit) {
  const auto too_large = [&] { return fail("answer larger than " + std::to_string(limit >> 20) + " MiB"); };
  if (response.announced_total() > limit) return too_large();
  std::string body;
  for (;;) {
    auto chunk = response.next_chunk();
    if (!chunk) return fail(chunk.error());
    if (!chunk.value()) return body;
    if (chunk.value()->size() > limit - body.size()) return too_large();
    body += *chunk.value();
  }
}

}  // namespace brevanta
