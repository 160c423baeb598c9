#pragma once
// Deflate ZIP archives written with libarchive. Entries carry no time of their
// own, so readers see the format's earliest date, 1980-01-01 00:00:00.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "core/result.hpp"

struct archive;

namespace brevanta {

struct ZipSink;  // where the bytes go

class ZipWriter {
 public:
  // Appends the archive to `out`, which must outlive the writer.
  static Result<ZipWriter> to_memory(std::string& out);
  // Writes to an open descriptor that the caller keeps owning; a failed
  // write is reported with the system's error text.
  static Result<ZipWriter> to_descriptor(int fd);

  ZipWriter(ZipWriter&&) noexcept;
  ZipWriter& operator=(ZipWriter&&) = delete;
  ~ZipWriter();

  Status add(std::string_view name, std::string_view bytes);
  // Streams a regular file's content, so large songs are never held whole.
  // Read errors give the system's error text.
  Status add_file(std::string_view name, const std::filesystem::path& path);

  // Writes the central directory; nothing may be added afterwards.
  Status finish();

 private:
  struct Free {
    void operator()(struct archive* a) const;
  };
  ZipWriter();
  static Result<ZipWriter> open(std::unique_ptr<ZipSink> sink);
  Status error_status() const;
  Status begin_entry(std::string_view name, uint64_t size);
  Status write_data(std::string_view chunk);
  Status end_entry();

  // On the heap so the library's pointer to it survives moves; declared first
  // because the archive may still write while it is freed.
  std::unique_ptr<ZipSink> sink_;
  std::unique_ptr<struct archive, Free> archive_;
};

}  // namespace brevanta
