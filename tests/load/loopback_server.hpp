#pragma once
// A loopback HTTP/1.1 server for long runs: a fixed pool of workers accepts
// from one non-blocking socket, so thousands of requests leave no threads
// behind. One GET per connection; bodies go out in pieces with a short pause
// so every download reports progress several times.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace brevanta::test {

struct LoopbackRequest {
  std::string path;
  std::string query;  // without the "?"
};

class LoopbackServer {
 public:
  // Answers the body of a 200 reply, or nothing for a 404.
  using Handler = std::function<std::optional<std::string>(const LoopbackRequest&)>;

  LoopbackServer(Handler handler, int workers, size_t piece) : handler_(std::move(handler)), piece_(piece) {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    int one = 1;
    ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listen_fd_, 128);
    socklen_t len = sizeof addr;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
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

  static bool send_all(int fd, std::string_view s) {
    while (!s.empty()) {
      const ssize_t n = ::send(fd, s.data(), s.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      s.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }

  void serve(int fd) {
    std::string head;
    char buf[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0 || head.size() > 65536) return;
      head.append(buf, static_cast<size_t>(n));
    }
    const size_t sp1 = head.find(' ');
    const size_t sp2 = head.find(' ', sp1 + 1);
    if (sp1 == std::string::npos || sp2 == std::string::npos) return;
    const std::string target = head.substr(sp1 + 1, sp2 - sp1 - 1);
    const size_t q = target.find('?');
    LoopbackRequest request{target.substr(0, q), q == std::string::npos ? "" : target.substr(q + 1)};
    const auto body = handler_(request);
    ++served_;
    if (!body) {
      send_all(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
      return;
    }
    if (!send_all(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                          std::to_string(body->size()) + "\r\nConnection: close\r\n\r\n"))
      return;
    for (size_t at = 0; at < body->size(); at += piece_) {
      if (!send_all(fd, std::string_view(*body).substr(at, piece_))) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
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
