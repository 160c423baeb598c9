/*
 * Opens a bundle once, checks that it is a readable regular file, and reads named ZIP members from
 * it on demand through libarchive. Every member call rewinds the one shared descriptor and opens a
 * fresh archive reader on it. It then scans headers until the name matches, so calls keep no
 * reading state between them. read_data enforces each member's size limit on the bytes actually
 * produced.
 */
#include "setlists/import_bundle.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "core/files.hpp"

namespace brevanta {
namespace {

struct ArchiveFree {
  void operator()(archive* a) const { archive_read_free(a); }
};

// Prefers the UTF-8 pathname and falls back to the raw one; an entry with neither gets an empty
// name.
std::string_view entry_name(archive_entry* entry) {
  const char* name = archive_entry_pathname_utf8(entry);
  if (!name) name = archive_entry_pathname(entry);
  return name ? std::string_view(name) : std::string_view();
}

// The limit is checked before each append, so with a 100 KiB limit a second 64 KiB chunk (128 KiB
// in total) gives nothing. A read error midway also gives nothing, never partial data.
std::optional<std::string> read_data(archive* a, uint64_t limit) {
  std::string out;
  char buffer[64 * 1024];
  for (;;) {
    const la_ssize_t n = archive_read_data(a, buffer, sizeof buffer);
    if (n < 0) return std::nullopt;
    if (n == 0) return out;
    if (out.size() + static_cast<size_t>(n) > limit) return std::nullopt;
    out.append(buffer, static_cast<size_t>(n));
  }
}

}  // namespace

Result<BundleFile> BundleFile::open(const std::filesystem::path& path) {
  // Non-blocking, so a FIFO (or a device) is told apart instead of waiting
  // forever for a writer.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) return fail("Cannot read file: " + os_error_text(errno));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return fail("Cannot read file: " + os_error_text(errno));
  // A folder gets the system's own EISDIR text rather than "not a regular file".
  if (S_ISDIR(st.st_mode)) return fail("Cannot read file: " + os_error_text(EISDIR));
  if (!S_ISREG(st.st_mode)) return fail("Cannot read file: not a regular file");
  // O_NONBLOCK is cleared once the file is known to be regular, so later reads and libarchive see
  // an ordinary blocking descriptor.
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
    return fail("Cannot read file: " + os_error_text(errno));
  char probe = 0;
  // A one-byte read at offset 0 makes a file that opens but cannot be read fail here, with the
  // system's text. An empty file reads 0 bytes and still passes.
  if (::pread(fd.get(), &probe, 1, 0) < 0) return fail("Cannot read file: " + os_error_text(errno));
  return BundleFile(std::move(fd), static_cast<uint64_t>(st.st_size));
}

std::optional<std::string> BundleFile::member(std::string_view name, uint64_t limit) const {
  // The descriptor and its offset are shared by every call, so each call rewinds before reading,
  // even though the method is const.
  if (::lseek(fd_.get(), 0, SEEK_SET) != 0) return std::nullopt;
  std::unique_ptr<archive, ArchiveFree> a(archive_read_new());
  if (!a) return std::nullopt;
  // The central directory names every member, also those written after
  // a damaged one.
  archive_read_support_format_zip_seekable(a.get());
  if (archive_read_open_fd(a.get(), fd_.get(), 64 * 1024) != ARCHIVE_OK) return std::nullopt;
  archive_entry* entry = nullptr;
  for (;;) {
    const int r = archive_read_next_header(a.get(), &entry);
    if (r == ARCHIVE_EOF) return std::nullopt;
    // Headers with ARCHIVE_WARN are still examined; any worse result ends the search with nothing.
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) return std::nullopt;
    // Only regular-file entries match, and the first one with that exact name is read.
    if (archive_entry_filetype(entry) == AE_IFREG && entry_name(entry) == name) return read_data(a.get(), limit);
  }
}

}  // namespace brevanta
