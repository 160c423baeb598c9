#pragma once
// The one HTTP client of the program: a thin owner of libcurl handles with two
// profiles, requests built as values, and responses whose body is pulled chunk
// by chunk as it arrives.
//
// A client and the responses it made are used by one thread at a time; a
// response may outlive its client.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.hpp"

namespace brevanta {

enum class HttpProfile {
  Plain,    // no cookie store
  Cookies,  // cookies set by any response go out with later requests of the same client
};

enum class HttpMethod { Get, Post };

using HttpFields = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  HttpMethod method = HttpMethod::Get;
  std::string url;
  HttpFields headers;
  std::string body;  // POST only, sent with the Content-Type header given in `headers`
};

HttpRequest http_get(std::string url);
HttpRequest http_post_form(std::string url, const HttpFields& fields);
HttpRequest http_post_json(std::string url, std::string json);
// File hosts get a browser's User-Agent; the service APIs get none.
HttpRequest with_browser_agent(HttpRequest request);

// application/x-www-form-urlencoded: "a=b&c=d" with spaces as "+".
std::string form_urlencode(const HttpFields& fields);

struct HttpClientOptions {
  // A transfer that receives nothing at all for this long fails, so a dead
  // connection cannot hold a download slot for ever. 0 disables the check.
  long stall_seconds = 120;
};

class HttpResponse {
 public:
  struct Transfer;
  explicit HttpResponse(std::unique_ptr<Transfer> t);
  HttpResponse(HttpResponse&&) noexcept;
  HttpResponse& operator=(HttpResponse&&) noexcept;
  ~HttpResponse();

  long status() const;
  // Headers of the final response (after redirects), in arrival order.
  const HttpFields& headers() const;
  // First header of that name, compared without regard to ASCII case.
  std::optional<std::string_view> header(std::string_view name) const;
  // The exact body length the response announced (Content-Length), else 0.
  uint64_t announced_total() const;
  // The server sent more body than its Content-Length announced; the bytes
  // delivered stop at the announced length, so a reader must not take them
  // for the whole file.
  bool overran() const;
  // The next piece of the body as the transport delivered it; nothing at the
  // end. A broken transfer gives the transport's error text.
  Result<std::optional<std::string>> next_chunk();

 private:
  std::unique_ptr<Transfer> t_;
};

class HttpClient {
 public:
  struct Shared;
  static Result<HttpClient> make(HttpProfile profile, HttpClientOptions options = {});
  HttpClient(HttpClient&&) noexcept;
  HttpClient& operator=(HttpClient&&) noexcept;
  ~HttpClient();

  // Performs the request up to the final response's headers. Name resolution,
  // connection, TLS and redirect failures give the transport's error text.
  Result<HttpResponse> send(const HttpRequest& request);

 private:
  HttpClient(std::shared_ptr<Shared> shared, HttpClientOptions options);
  std::shared_ptr<Shared> shared_;
  HttpClientOptions options_;
};

// Status in 200..299.
bool is_success(const HttpResponse& response);

// Pages and service answers are small: a longer body is refused, never held.
inline constexpr uint64_t kPageBodyLimit = uint64_t{16} << 20;

// The whole body; a broken transfer gives its error text unchanged, a body
// longer than `limit` "answer larger than {n} MiB" (n = limit in whole MiB) as
// soon as it is known.
Result<std::string> read_body(HttpResponse& response, uint64_t limit = kPageBodyLimit);

}  // namespace brevanta
