/*
 * Writes ZIP archives through libarchive, either appended to a string in memory or written to an
 * open file descriptor. to_memory and to_descriptor each build a ZipSink and pass it to open,
 * which configures the archive and registers write_sink as its output callback, so every
 * compressed byte goes through that sink. Each entry is written by begin_entry, then write_data,
 * then end_entry; add does this for bytes in hand and add_file streams a file from disk. finish
 * closes the archive, and after any failure error_status prefers the sink's recorded system error
 * to libarchive's own message.
 */
#include "setlists/zip_writer.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "core/files.hpp"

namespace brevanta {

// Only one destination is used: write_sink checks `memory` first, so when it is set `fd` is
// ignored.
struct ZipSink {
  std::string* memory = nullptr;
  int fd = -1;
  std::string error;  // the system's text of a failed write
};

namespace {

// Upper bound of the read buffer in add_file (1 MiB); a smaller file gets a buffer of its own
// size.
constexpr uint64_t kChunk = 1 << 20;

struct EntryFree {
  void operator()(struct archive_entry* e) const { archive_entry_free(e); }
};

// Closes the descriptor on every return path of add_file; copying is deleted so the descriptor is
// closed only once, and a negative value is never closed.
struct Descriptor {
  int fd;
  explicit Descriptor(int f) : fd(f) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// Output callback for libarchive: appends the whole buffer to memory, or loops because ::write may
// write fewer bytes than asked; returning -1 makes libarchive fail the call that was writing.
la_ssize_t write_sink(struct archive*, void* client, const void* buffer, size_t length) {
  auto* sink = static_cast<ZipSink*>(client);
  const char* bytes = static_cast<const char*>(buffer);
  if (sink->memory) {
    sink->memory->append(bytes, length);
    return static_cast<la_ssize_t>(length);
  }
  for (size_t done = 0; done < length;) {
    const ssize_t n = ::write(sink->fd, bytes + done, length - done);
    // An interrupted write is retried with the same range.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Kept so error_status can report the system's text instead of libarchive's.
      sink->error = os_error_text(errno);
      return -1;
    }
    done += static_cast<size_t>(n);
  }
  return static_cast<la_ssize_t>(length);
}

}  // namespace

void ZipWriter::Free::operator()(struct archive* a) const { archive_write_free(a); }

ZipWriter::ZipWriter() = default;
ZipWriter::ZipWriter(ZipWriter&&) noexcept = default;
ZipWriter::~ZipWriter() = default;

// A failed write recorded by the sink comes first; otherwise libarchive's message is used, or a
// fixed text when it has none.
Status ZipWriter::error_status() const {
  if (!sink_->error.empty()) return fail(sink_->error);
  const char* text = archive_error_string(archive_.get());
  return fail(text ? text : "ZIP write failed");
}

// Deflate at the library's default level and UTF-8 names; the block size only
// batches writes, the last block is not padded.
Result<ZipWriter> ZipWriter::open(std::unique_ptr<ZipSink> sink) {
  // The sink is stored before the archive is opened because open2 keeps its heap address as the
  // callback client; moving the writer later moves only the owning pointer.
  ZipWriter zip;
  zip.sink_ = std::move(sink);
  zip.archive_.reset(archive_write_new());
  struct archive* a = zip.archive_.get();
  if (!a) return fail("Cannot create ZIP writer");
  // Each step runs only if the one before it succeeded, so the first failure decides the error
  // text.
  if (archive_write_set_format_zip(a) != ARCHIVE_OK ||
      archive_write_set_format_option(a, "zip", "compression", "deflate") != ARCHIVE_OK ||
      archive_write_set_format_option(a, "zip", "hdrcharset", "UTF-8") != ARCHIVE_OK ||
      archive_write_set_bytes_per_block(a, 64 * 1024) != ARCHIVE_OK ||
      archive_write_set_bytes_in_last_block(a, 1) != ARCHIVE_OK ||
      archive_write_open2(a, zip.sink_.get(), nullptr, write_sink, nullptr, nullptr) != ARCHIVE_OK)
    return fail(zip.error_status().error());
  return zip;
}

Result<ZipWriter> ZipWriter::to_memory(std::string& out) {
  auto sink = std::make_unique<ZipSink>();
  sink->memory = &out;
  return open(std::move(sink));
}

Result<ZipWriter> ZipWriter::to_descriptor(int fd) {
  auto sink = std::make_unique<ZipSink>();
  sink->fd = fd;
  return open(std::move(sink));
}

// The size goes into the header before any data is written, so callers must know it in advance;
// only results below ARCHIVE_WARN count as failure, so warnings are let through.
Status ZipWriter::begin_entry(std::string_view name, uint64_t size) {
  std::unique_ptr<struct archive_entry, EntryFree> entry(archive_entry_new());
  if (!entry) return fail("Cannot create ZIP entry");
  // Copied into a std::string because a string_view need not end in a NUL.
  archive_entry_set_pathname_utf8(entry.get(), std::string(name).c_str());
  archive_entry_set_filetype(entry.get(), AE_IFREG);
  archive_entry_set_perm(entry.get(), 0644);
  archive_entry_set_size(entry.get(), static_cast<la_int64_t>(size));
  if (archive_write_header(archive_.get(), entry.get()) < ARCHIVE_WARN) return error_status();
  return {};
}

// Loops because archive_write_data may take fewer bytes than offered; a result of zero is treated
// as a failure, so the loop cannot spin without progress.
Status ZipWriter::write_data(std::string_view chunk) {
  while (!chunk.empty()) {
    const la_ssize_t n = archive_write_data(archive_.get(), chunk.data(), chunk.size());
    if (n <= 0) return error_status();
    chunk.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

Status ZipWriter::end_entry() {
  if (archive_write_finish_entry(archive_.get()) < ARCHIVE_WARN) return error_status();
  return {};
}

// The announced size is exactly the length of `bytes`, so header and data always agree.
Status ZipWriter::add(std::string_view name, std::string_view bytes) {
  if (auto s = begin_entry(name, bytes.size()); !s) return s;
  if (auto s = write_data(bytes); !s) return s;
  return end_entry();
}

Status ZipWriter::add_file(std::string_view name, const std::filesystem::path& path) {
  // O_CLOEXEC keeps the descriptor out of any child process started while it is open.
  Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.fd < 0) return fail(os_error_text(errno));
  struct stat st {};
  if (::fstat(file.fd, &st) != 0) return fail(os_error_text(errno));
  // The header announces the size seen now; a file cut short meanwhile cannot
  // be stored as announced.
  const auto size = static_cast<uint64_t>(st.st_size);
  if (auto s = begin_entry(name, size); !s) return s;
  // A 300 KiB file gets a 300 KiB buffer, while a 5 MiB file is read in five 1 MiB chunks; an
  // empty file gets an empty buffer, the loop never runs, and an empty entry is written.
  std::vector<char> buffer(static_cast<size_t>(std::min(size, kChunk)));
  for (uint64_t left = size; left > 0;) {
    // Never reads more than is still announced, so a file that grew after fstat contributes only
    // its original size.
    const ssize_t n = ::read(file.fd, buffer.data(), static_cast<size_t>(std::min<uint64_t>(left, buffer.size())));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(os_error_text(errno));
    // End of file before `left` reaches zero means the file is now shorter than the size already
    // written into the header.
    if (n == 0) return fail("File changed while it was read: " + path_text(path));
    if (auto s = write_data({buffer.data(), static_cast<size_t>(n)}); !s) return s;
    left -= static_cast<uint64_t>(n);
  }
  return end_entry();
}

// Close flushes libarchive's last block through write_sink, so a failed final write also surfaces
// here.
Status ZipWriter::finish() {
  if (archive_write_close(archive_.get()) != ARCHIVE_OK) return error_status();
  return {};
}

}  // namespace brevanta
