#include "library/window_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <thread>

#include "core/files.hpp"
#include "core/unique_fd.hpp"

namespace brevanta {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kRequest = "raise\n";
constexpr std::string_view kAnswer = "raised\n";

// A socket address for a file in `dir`. A long folder path does not fit in
// sun_path; the folder is then named through the descriptor `dir_fd`.
bool socket_address(const fs::path& dir, int dir_fd, sockaddr_un& addr) {
  addr = {};
  addr.sun_family = AF_UNIX;
  std::string path = (dir / kWindowSocketFile).string();
  if (path.size() >= sizeof addr.sun_path) path = "/proc/self/fd/" + std::to_string(dir_fd) + "/" + kWindowSocketFile;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

Result<int> listen_socket(const fs::path& dir, int dir_fd) {
  sockaddr_un addr;
  if (!socket_address(dir, dir_fd, addr)) return fail("the config folder's path is too long for a socket");
  UniqueFd sock(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (sock.get() < 0) return fail(os_error_text(errno));
  // A socket left by an earlier window that ended: this process holds the lock.
  ::unlinkat(dir_fd, kWindowSocketFile, 0);
  if (::bind(sock.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 || ::listen(sock.get(), 8) != 0)
    return fail(os_error_text(errno));
  return sock.release();
}

bool wait_for(int fd, short events, std::chrono::milliseconds timeout) {
  pollfd p{fd, events, 0};
  int n;
  do n = ::poll(&p, 1, static_cast<int>(timeout.count()));
  while (n < 0 && errno == EINTR);
  return n > 0;
}

// Asks the open window to come to the front: true when it answered.
bool ask_to_raise(const fs::path& dir, int dir_fd, std::chrono::milliseconds timeout) {
  sockaddr_un addr;
  if (!socket_address(dir, dir_fd, addr)) return false;
  UniqueFd sock(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (sock.get() < 0 || ::connect(sock.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) return false;
  if (::send(sock.get(), kRequest.data(), kRequest.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(kRequest.size()))
    return false;
  if (!wait_for(sock.get(), POLLIN, timeout)) return false;
  char buf[16];
  const ssize_t n = ::recv(sock.get(), buf, sizeof buf, 0);
  return n == static_cast<ssize_t>(kAnswer.size()) && std::string_view(buf, kAnswer.size()) == kAnswer;
}

}  // namespace

WindowInstance::WindowInstance(WindowInstance&& other) noexcept
    : lock_fd_(std::exchange(other.lock_fd_, -1)), socket_fd_(std::exchange(other.socket_fd_, -1)) {}

WindowInstance::~WindowInstance() {
  if (socket_fd_ >= 0) ::close(socket_fd_);
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

bool WindowInstance::answer_raise_request() {
  UniqueFd peer(::accept4(socket_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
  if (peer.get() < 0) return false;
  // Only a launch by the same user may bring the window forward.
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(peer.get(), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::getuid()) return false;
  // The request follows the connection at once; a slow or odd peer gets no
  // answer rather than holding up the window's thread.
  if (!wait_for(peer.get(), POLLIN, std::chrono::milliseconds(200))) return false;
  char buf[16];
  const ssize_t n = ::recv(peer.get(), buf, sizeof buf, 0);
  if (n != static_cast<ssize_t>(kRequest.size()) || std::string_view(buf, kRequest.size()) != kRequest) return false;
  (void)::send(peer.get(), kAnswer.data(), kAnswer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  return true;
}

Result<InstanceClaim> claim_window(const fs::path& config_dir, std::chrono::milliseconds patience) {
  std::error_code ec;
  fs::create_directories(config_dir, ec);
  UniqueFd dir(::open(config_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0)
    return fail("cannot open the config folder " + path_text(config_dir) + ": " + os_error_text(errno));
  UniqueFd lock(::openat(dir.get(), kWindowLockFile, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (lock.get() < 0)
    return fail("cannot open " + path_text(config_dir / kWindowLockFile) + ": " + os_error_text(errno));

  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
      auto sock = listen_socket(config_dir, dir.get());
      if (!sock) return fail("cannot listen for other launches in " + path_text(config_dir) + ": " + sock.error());
      return InstanceClaim{WindowInstance(lock.release(), sock.value()), false};
    }
    if (errno != EWOULDBLOCK && errno != EINTR)
      return fail("cannot lock " + path_text(config_dir / kWindowLockFile) + ": " + os_error_text(errno));
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return InstanceClaim{std::nullopt, false};
    // The open window may still be starting, or just ending (then the lock frees).
    if (ask_to_raise(config_dir, dir.get(), left)) return InstanceClaim{std::nullopt, true};
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace brevanta
