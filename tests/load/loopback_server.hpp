#pragma once
// A loopback HTTP/1.1 server for long runs: a fixed pool of workers accepts
// from one non-blocking socket, so thousands of requests leave no threads
// behind. One GET per connection; bodies go out in pieces with a short pause
// so every download reports progress several times.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/http_fake_server.hpp"

namespace brevanta::test {

class LoopbackServer {
 public:
  // Answers the body of a 200 reply, or nothing for a 404.
  using Handler = std::function<std::optional<std::string>(const HttpTestRequest&)>;

  LoopbackServer(Handler handler, int workers, size_t piece) : handler_(std::move(handler)), piece_(piece) {
    listen_fd_ = listen_on_loopback(SOCK_NONBLOCK, 128, port_);
    for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;
  ~LoopbackServer() {
    stop_ = true;
    for (auto& t : workers_) t.join();
    ::close(listen_fd_);
  }

  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  uint64_t served() const { return served_; }

 private:
  void work() {
    while (!stop_) {
      pollfd p{listen_fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;  // another worker took it
      serve(fd);
      ::shutdown(fd, SHUT_RDWR);
      ::close(fd);
    }
  }

  void serve(int fd) {
    const auto request = read_request(fd);
    if (!request) return;
    const auto body = handler_(*request);
    ++served_;
    HttpTestReply reply;
    if (body) {
      reply = HttpTestReply::text(*body, "application/octet-stream");
      reply.piece = piece_;
    } else {
      reply.status = 404;
    }
    write_reply(fd, reply);
  }

  Handler handler_;
  size_t piece_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> served_{0};
  std::vector<std::thread> workers_;
};

}  // namespace brevanta::test
