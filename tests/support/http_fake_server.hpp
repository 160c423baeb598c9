/*
 * FakeHttpServer opens a loopback listener and runs an acceptor thread that starts one worker
 * thread per accepted connection. Each worker parses one request with read_request and logs it. It
 * then looks up a handler by exact path under the shared mutex and sends that handler's
 * HttpTestReply, or a 404, through write_reply before closing the socket. Routes added with on()
 * apply to any request read after they are added. The destructor stops the acceptor before joining
 * the workers, so an endless reply must be hung up by its client first, or destruction waits
 * forever.
 */
#pragma once
// A small HTTP/1.1 server on 127.0.0.1 inside the test process, one request
// per connection, with replies that can leave out the length, use chunked
// framing, or break off mid-body. The request reading and reply writing serve
// the load test's server too.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace brevanta::test {

struct HttpTestRequest {
  std::string method;
  std::string path;
  std::string query;  // without the "?"
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // Compares names case-insensitively and returns the value of the first match; nullopt when no
  // header has that name.
  std::optional<std::string> header(std::string_view name) const {
    for (const auto& [n, v] : headers) {
      if (n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
          }))
        return v;
    }
    return std::nullopt;
  }
};

struct HttpTestReply {
  enum class Framing { Length, Chunked, Close };
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  Framing framing = Framing::Length;
  size_t piece = 0;                   // body written in pieces of this size (0: at once)
  std::optional<size_t> cut_after;    // body bytes sent before the connection is dropped
  std::chrono::milliseconds hold{0};  // silence before that drop
  // The body sent this many times over; without a length framing and with
  // UINT64_MAX it never ends (the client has to hang up).
  uint64_t repeat = 1;

  // Status 200 with length framing and one Content-Type header.
  static HttpTestReply text(std::string body, std::string type = "text/plain") {
    HttpTestReply r;
    r.headers.emplace_back("Content-Type", std::move(type));
    r.body = std::move(body);
    return r;
  }
  // A chunked body that never ends.
  static HttpTestReply endless(std::string type) {
    // 64 KiB of 'x' repeated without end; write_reply stops sending only when a send fails.
    HttpTestReply r = text(std::string(64 * 1024, 'x'), std::move(type));
    r.framing = Framing::Chunked;
    r.repeat = UINT64_MAX;
    return r;
  }
  // The body stays empty, so with length framing the reply carries Content-Length: 0.
  static HttpTestReply redirect(std::string location, int status = 302) {
    HttpTestReply r;
    r.status = status;
    r.headers.emplace_back("Location", std::move(location));
    return r;
  }
};

// A listening socket on 127.0.0.1 at a free port (`flags` go to socket(2)).
inline int listen_on_loopback(int flags, int backlog, int& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | flags, 0);
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // Zero-initialised, so sin_port is 0 and bind lets the kernel choose a free port, which
  // getsockname reads back below.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::listen(fd, backlog);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return fd;
}

inline bool send_all(int fd, std::string_view s) {
  while (!s.empty()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE that
    // would end the whole test process.
    const ssize_t n = ::send(fd, s.data(), s.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    s.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

inline std::optional<HttpTestRequest> read_request(int fd) {
  std::string data;
  char buf[4096];
  size_t head_end = std::string::npos;
  while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    // Gives up when the peer closes or fails, or when more than 1 MiB has arrived without a blank
    // line.
    if (n <= 0 || data.size() > (1 << 20)) return std::nullopt;
    data.append(buf, static_cast<size_t>(n));
  }
  HttpTestRequest req;
  const std::string head = data.substr(0, head_end);
  size_t line_end = head.find("\r\n");
  const std::string first = head.substr(0, line_end);
  const size_t sp1 = first.find(' ');
  const size_t sp2 = first.find(' ', sp1 + 1);
  req.method = first.substr(0, sp1);
  // For "GET /a?x=1 HTTP/1.1", method is "GET", target "/a?x=1", path "/a" and query "x=1".
  const std::string target = first.substr(sp1 + 1, sp2 - sp1 - 1);
  const size_t q = target.find('?');
  req.path = target.substr(0, q);
  if (q != std::string::npos) req.query = target.substr(q + 1);
  size_t content_length = 0;
  // Each pass takes the text between this CRLF and the next; the head ends before the blank line,
  // so the last header has no CRLF after it, next becomes npos and the loop stops.
  while (line_end != std::string::npos && line_end < head.size()) {
    const size_t next = head.find("\r\n", line_end + 2);
    const std::string line =
        head.substr(line_end + 2, next == std::string::npos ? std::string::npos : next - line_end - 2);
    line_end = next;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    req.headers.emplace_back(line.substr(0, colon), value);
    // Only this exact spelling sets the body length; any other casing leaves it at 0.
    if (req.headers.back().first == "Content-Length") content_length = std::stoul(value);
  }
  // Bytes already read past the head are the start of the body.
  req.body = data.substr(head_end + 4);
  while (req.body.size() < content_length) {
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return std::nullopt;
    req.body.append(buf, static_cast<size_t>(n));
  }
  return req;
}

// Writes the reply as its framing, pieces and cut ask.
inline void write_reply(int fd, const HttpTestReply& r) {
  // The reason phrase is "Answer" whatever the status.
  std::string head = "HTTP/1.1 " + std::to_string(r.status) + " Answer\r\n";
  for (const auto& [n, v] : r.headers) head += n + ": " + v + "\r\n";
  using F = HttpTestReply::Framing;
  // Declares the body size times repeat; a 10-byte body with repeat 3 declares 30. A cut sends
  // fewer bytes than declared.
  if (r.framing == F::Length) head += "Content-Length: " + std::to_string(r.body.size() * r.repeat) + "\r\n";
  if (r.framing == F::Chunked) head += "Transfer-Encoding: chunked\r\n";
  // Close framing adds neither length nor chunked header, so the client reads until the socket
  // closes.
  head += "Connection: close\r\n\r\n";
  if (!send_all(fd, head)) return;
  // Each round sends only the first cut_after bytes; a 100-byte body cut after 40 sends 40.
  const size_t limit = r.cut_after.value_or(r.body.size());
  // With no piece size the whole body goes at once; the minimum of 1 keeps the loop advancing on
  // an empty body.
  const size_t piece = r.piece ? r.piece : std::max<size_t>(r.body.size(), 1);
  for (uint64_t round = 0; round < r.repeat; ++round) {
    for (size_t at = 0; at < limit; at += piece) {
      const std::string_view part = std::string_view(r.body).substr(at, std::min(piece, limit - at));
      if (r.framing == F::Chunked) {
        char size[32];
        // Chunk size in hex, so a 65536-byte piece is announced as "10000".
        std::snprintf(size, sizeof size, "%zx\r\n", part.size());
        if (!send_all(fd, size) || !send_all(fd, part) || !send_all(fd, "\r\n")) return;
      } else if (!send_all(fd, part)) {
        return;
      }
      if (r.piece) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  // A cut reply omits the terminating zero chunk, leaving the chunked body unfinished.
  if (r.framing == F::Chunked && !r.cut_after) send_all(fd, "0\r\n\r\n");
  // After this pause, serve shuts the socket down and closes it.
  std::this_thread::sleep_for(r.hold);
}

class FakeHttpServer {
 public:
  using Handler = std::function<HttpTestReply(const HttpTestRequest&)>;

  FakeHttpServer() {
    listen_fd_ = listen_on_loopback(0, 64, port_);
    acceptor_ = std::thread([this] { accept_loop(); });
  }
  FakeHttpServer(const FakeHttpServer&) = delete;
  FakeHttpServer& operator=(const FakeHttpServer&) = delete;
  // stop_ is noticed by accept_loop within one 50 ms poll.
  ~FakeHttpServer() {
    stop_ = true;
    acceptor_.join();
    // The acceptor is already joined, so no new workers appear. Joining happens outside the lock
    // because serve() takes mutex_ to log.
    std::vector<std::thread> workers;
    {
      std::lock_guard lock(mutex_);
      workers.swap(workers_);
    }
    for (auto& t : workers) t.join();
    ::close(listen_fd_);
  }

  // Replaces any handler already set for the same path; the query is not part of the match.
  void on(const std::string& path, Handler handler) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(handler);
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<HttpTestRequest> requests() const {
    std::lock_guard lock(mutex_);
    return log_;
  }

 private:
  void accept_loop() {
    while (!stop_) {
      pollfd p{listen_fd_, POLLIN, 0};
      // The 50 ms timeout lets the loop check stop_ regularly; timeouts and poll errors just loop
      // again.
      if (::poll(&p, 1, 50) <= 0) continue;
      const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      std::lock_guard lock(mutex_);
      // Workers are kept rather than detached so the destructor can join each one.
      workers_.emplace_back([this, fd] { serve(fd); });
    }
  }

  void serve(int fd) {
    // A request that cannot be read gets no reply; the socket is simply closed.
    if (auto req = read_request(fd)) {
      Handler handler;
      {
        std::lock_guard lock(mutex_);
        // Logged before routing, so requests that end in 404 show up in requests() too.
        log_.push_back(*req);
        if (auto it = routes_.find(req->path); it != routes_.end()) handler = it->second;
      }
      HttpTestReply reply;
      if (handler) {
        // Called outside the lock, so a handler may call on() or requests() without deadlocking.
        reply = handler(*req);
      } else {
        reply.status = 404;
        reply.body = "not found";
      }
      write_reply(fd, reply);
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
  }

  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread acceptor_;
  // Guards workers_, routes_ and log_; mutable so requests() can lock it while const.
  mutable std::mutex mutex_;
  std::vector<std::thread> workers_;
  std::map<std::string, Handler> routes_;
  std::vector<HttpTestRequest> log_;
};

}  // namespace brevanta::test
