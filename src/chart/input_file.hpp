#pragma once
// A song file opened for reading in bounded pieces: chart files and .sng
// containers can be large, so readers never slurp them whole.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace brevanta {

class InputFile {
 public:
  // Regular files only. Anything else (a FIFO, a device, a folder) is refused
  // without blocking on it.
  static std::optional<InputFile> open(const std::filesystem::path& path);
  // A regular file of an open folder; a symbolic link is refused, not followed.
  static std::optional<InputFile> open_in(int dir_fd, const char* name);

  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  // Size and modification time (whole seconds since 1970, 0 when earlier) when opened.
  uint64_t size() const { return size_; }
  uint64_t modified() const { return modified_; }

  // Exactly out.size() bytes at `offset`; false on an error or an early end.
  bool read_at(uint64_t offset, std::span<char> out) const;

  // The first min(size, max_bytes) bytes; nothing on an error.
  std::optional<std::string> read_head(uint64_t max_bytes) const;

  // Hands the range [offset, offset + length) to fn(std::span<char> piece,
  // uint64_t position_in_range) in pieces of at most kPiece bytes. The piece may
  // be changed in place. False on an error or an early end.
  static constexpr size_t kPiece = size_t{1} << 20;
  template <class Fn>
  bool read_pieces(uint64_t offset, uint64_t length, Fn&& fn) const {
    const size_t buffer_size = static_cast<size_t>(std::min<uint64_t>(length, kPiece));
    auto buffer = std::make_unique_for_overwrite<char[]>(std::max<size_t>(buffer_size, 1));
    for (uint64_t done = 0; done < length;) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(length - done, buffer_size));
      const std::span<char> piece(buffer.get(), n);
      if (!read_at(offset + done, piece)) return false;
      fn(piece, done);
      done += n;
    }
    return true;
  }

 private:
  static std::optional<InputFile> adopt(int fd);
  explicit InputFile(int fd) : fd_(fd) {}

  int fd_ = -1;
  uint64_t size_ = 0;
  uint64_t modified_ = 0;
};

// The whole of a regular file; nothing for a FIFO, device or folder, without
// blocking on it.
std::optional<std::string> read_regular_file(const std::filesystem::path& path);

}  // namespace brevanta
