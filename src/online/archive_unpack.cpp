/*
 * Unpacks ZIP, 7z and RAR archives, read from memory or from a file, into a target folder through
 * libarchive. Each public entry point switches the thread to UTF-8 names, builds a reader for the
 * one requested format, opens it, and hands it to Unpacker together with the opened UnpackTarget.
 * Unpacker reads the headers in order and streams each regular file to disk in 8 KiB pieces. Its
 * entry count, byte total and list of refused links last for the whole archive, so how an entry is
 * treated depends on the entries before it.
 */
#include "online/archive_unpack.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <locale.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "core/files.hpp"
#include "online/destination.hpp"
#include "online/install_names.hpp"
#include "online/unpack_target.hpp"

namespace brevanta {
namespace {

constexpr uint64_t kGiB = uint64_t{1} << 30;
constexpr uint64_t kMiB = uint64_t{1} << 20;
constexpr size_t kPiece = 8192;
// Besides one check before each file, free space is asked again after every 1 MiB written, which
// keeps statvfs calls rare during large files.
constexpr uint64_t kSpaceCheckEvery = 1 * kMiB;

// Entry names come out of libarchive in the thread's locale; UTF-8 for this
// thread only, whatever the process locale is.
class Utf8Names {
 public:
  // If newlocale fails, mine_ is null and the thread keeps its current locale, so names arrive in
  // that locale.
  Utf8Names() : mine_(::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr))) {
    if (mine_) before_ = ::uselocale(mine_);
  }
  Utf8Names(const Utf8Names&) = delete;
  Utf8Names& operator=(const Utf8Names&) = delete;
  // The previous locale is restored before ours is freed, because a locale must not be freed while
  // the thread still uses it.
  ~Utf8Names() {
    if (mine_) {
      ::uselocale(before_);
      ::freelocale(mine_);
    }
  }

 private:
  locale_t mine_;
  locale_t before_ = LC_GLOBAL_LOCALE;
};

struct ArchiveFree {
  void operator()(archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveFree>;

// Falls back to a fixed text when libarchive gives no message or an empty one.
std::string reader_message(archive* a) {
  const char* m = archive_error_string(a);
  return m && *m ? m : "unreadable archive";
}

// Uses the largest unit that divides evenly: 4 GiB gives "4 GiB", 1.5 GiB gives "1536 MiB", and 4
// GiB plus one byte gives a plain byte count.
std::string size_text(uint64_t bytes) {
  if (bytes >= kGiB && bytes % kGiB == 0) return std::to_string(bytes / kGiB) + " GiB";
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  return std::to_string(bytes) + " bytes";
}

// Only the requested format is enabled, so an archive of another kind fails at open or at its
// first header. RAR turns on both the older and the RAR5 readers. Null when archive_read_new
// fails.
ArchivePtr new_reader(ArchiveFormat format) {
  ArchivePtr a(archive_read_new());
  if (!a) return a;
  switch (format) {
    case ArchiveFormat::Zip:
      archive_read_support_format_zip(a.get());
      break;
    case ArchiveFormat::SevenZip:
      archive_read_support_format_7zip(a.get());
      break;
    case ArchiveFormat::Rar:
      archive_read_support_format_rar(a.get());
      archive_read_support_format_rar5(a.get());
      break;
  }
  return a;
}

// ZIP and RAR names: pieces after resolving "." and ".." inside the target;
// nothing for absolute names and names that would climb out of it.
std::optional<std::vector<std::string>> resolved_pieces(std::string_view name) {
  // Example: "a/./b/../c" gives ["a","c"], "a/../../x" gives nothing at the second "..", and
  // "dir//" gives ["dir"]. A name of only "." gives an empty list, which one_entry passes over.
  if (name.empty() || name.front() == '/' || name.front() == '\\') return std::nullopt;
  std::vector<std::string> pieces;
  size_t start = 0;
  // The loop runs to i == size so that the last piece is closed even without a trailing separator.
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size() && name[i] != '/' && name[i] != '\\') continue;
    const std::string_view piece = name.substr(start, i - start);
    start = i + 1;
    if (piece.empty() || piece == ".") continue;
    if (piece == "..") {
      if (pieces.empty()) return std::nullopt;
      pieces.pop_back();
      continue;
    }
    pieces.emplace_back(piece);
  }
  return pieces;
}

// True for equal lists as well, so the refused link's own name is also caught: ["a","b"] and ["a"]
// are both below ["a"].
bool below(const std::vector<std::string>& pieces, const std::vector<std::string>& prefix) {
  return pieces.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), pieces.begin());
}

class Unpacker {
 public:
  Unpacker(archive* a, ArchiveFormat format, UnpackTarget target, const UnpackLimits& limits)
      : a_(a), format_(format), target_(std::move(target)), limits_(limits) {}

  // A failure on the first header is reported as Open, later ones as Header. Every header counts
  // toward max_entries, skipped entries included, so the entry numbered max_entries + 1 stops the
  // run.
  std::optional<UnpackError> run() {
    for (bool first = true;; first = false) {
      archive_entry* entry = nullptr;
      const int r = archive_read_next_header(a_, &entry);
      if (r == ARCHIVE_EOF) return std::nullopt;
      if (r != ARCHIVE_OK && r != ARCHIVE_WARN)
        return UnpackError{first ? UnpackStage::Open : UnpackStage::Header, reader_message(a_)};
      if (++entries_ > limits_.max_entries)
        return limit("Stopped unpacking: the archive holds more than " + std::to_string(limits_.max_entries) +
                     " entries.");
      if (auto err = one_entry(entry)) return err;
    }
  }

 private:
  std::optional<UnpackError> limit(std::string text) { return UnpackError{UnpackStage::Limit, std::move(text)}; }

  // The locale name is tried first, then libarchive's UTF-8 form. 7z names go to
  // seven_zip_entry_pieces, the others to resolved_pieces.
  std::optional<std::vector<std::string>> pieces_of(archive_entry* entry) {
    const char* raw = archive_entry_pathname(entry);
    if (!raw) raw = archive_entry_pathname_utf8(entry);
    if (!raw) return std::nullopt;
    if (format_ == ArchiveFormat::SevenZip) return seven_zip_entry_pieces(raw);
    return resolved_pieces(raw);
  }

  // Names that cannot be resolved, or that resolve to nothing, are skipped without an error.
  std::optional<UnpackError> one_entry(archive_entry* entry) {
    auto pieces = pieces_of(entry);
    if (!pieces || pieces->empty()) return std::nullopt;
    for (const auto& link : refused_links_) {
      if (below(*pieces, link)) return std::nullopt;
    }
    const auto type = archive_entry_filetype(entry);
    // A link is detected either by its file type or by a symlink or hardlink target. It is never
    // created; its pieces are only recorded, so later entries below that name are dropped.
    if (type == AE_IFLNK || archive_entry_symlink(entry) || archive_entry_hardlink(entry)) {
      refused_links_.push_back(std::move(*pieces));
      return std::nullopt;
    }
    const char* raw = archive_entry_pathname(entry);
    const std::string_view name = raw ? raw : "";
    // The trailing separator is also checked because some archives mark folders only by their
    // name.
    const bool folder = type == AE_IFDIR || name.ends_with('/') || name.ends_with('\\');
    if (folder) {
      // For RAR, folder entries are not created; files are left to make their own folders.
      if (format_ == ArchiveFormat::Rar) return std::nullopt;
      if (auto made = target_.make_dirs(*pieces); !made) return UnpackError{UnpackStage::Write, made.error()};
      return std::nullopt;
    }
    if (type != AE_IFREG) return std::nullopt;  // devices, pipes, sockets
    return write_file(*pieces);
  }

  // The byte cap is checked before each write against written_, which sums every file in the
  // archive. With a 4 GiB cap and 100 bytes left, the next 8192-byte piece stops the run before
  // any of it is written.
  std::optional<UnpackError> write_file(const std::vector<std::string>& pieces) {
    if (disk_nearly_full(target_.path(), limits_.keep_free_bytes)) return limit(std::string(kDiskNearlyFullMessage));
    auto fd = target_.create_file(pieces);
    if (!fd) return UnpackError{UnpackStage::Write, fd.error()};
    char buf[kPiece];
    uint64_t since_check = 0;
    for (;;) {
      const la_ssize_t n = archive_read_data(a_, buf, sizeof buf);
      if (n == 0) break;
      if (n < 0) return UnpackError{UnpackStage::Data, reader_message(a_)};
      const auto len = static_cast<uint64_t>(n);
      if (written_ + len > limits_.max_total_bytes)
        return limit("Stopped unpacking: the archive expands to more than " + size_text(limits_.max_total_bytes) + ".");
      since_check += len;
      if (since_check >= kSpaceCheckEvery) {
        since_check = 0;
        if (disk_nearly_full(target_.path(), limits_.keep_free_bytes))
          return limit(std::string(kDiskNearlyFullMessage));
      }
      if (auto w = write_all(fd.value().get(), std::string_view(buf, static_cast<size_t>(n))); !w)
        return UnpackError{UnpackStage::Write, w.error()};
      written_ += len;
    }
    // close is checked because a write error can first show up when the file is closed.
    if (fd.value().close() != 0) return UnpackError{UnpackStage::Write, os_error_text(errno)};
    return std::nullopt;
  }

  archive* a_;
  ArchiveFormat format_;
  UnpackTarget target_;
  UnpackLimits limits_;
  // Counts headers read, of every kind.
  uint64_t entries_ = 0;
  uint64_t written_ = 0;
  // The resolved pieces of each refused link, matched by prefix against every later entry.
  std::vector<std::vector<std::string>> refused_links_;
};

std::optional<UnpackError> unpack_opened(archive* a, int open_rc, ArchiveFormat format,
                                         const std::filesystem::path& target, const UnpackLimits& limits) {
  // The open result is checked before the target is opened.
  if (open_rc != ARCHIVE_OK) return UnpackError{UnpackStage::Open, reader_message(a)};
  auto opened = UnpackTarget::open(target);
  if (!opened) return UnpackError{UnpackStage::Write, opened.error()};
  return Unpacker(a, format, std::move(opened.value()), limits).run();
}

}  // namespace

UnpackLimits default_unpack_limits(uint64_t archive_bytes) {
  // Saturates instead of overflowing. A 200 MiB archive gives 6400 MiB, while a 10 MiB archive
  // gives 320 MiB and so falls back to 4 GiB.
  const uint64_t scaled = archive_bytes > UINT64_MAX / 32 ? UINT64_MAX : archive_bytes * 32;
  return UnpackLimits{std::max(4 * kGiB, scaled), 200000, 128 * kMiB};
}

bool disk_nearly_full(const std::filesystem::path& folder, uint64_t keep_free) {
  struct statvfs st {};
  // When statvfs fails this gives false, so the free-space checks never stop unpacking.
  if (::statvfs(folder.c_str(), &st) != 0) return false;
  // f_bavail counts the blocks open to unprivileged users and f_frsize gives their size.
  const uint64_t available = static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
  return available < keep_free;
}

std::optional<UnpackError> unpack_archive_memory(std::string_view data, ArchiveFormat format,
                                                 const std::filesystem::path& target, const UnpackLimits& limits) {
  // Declared before the reader, so it is destroyed after the reader is freed and the UTF-8 locale
  // covers the whole unpack.
  Utf8Names utf8;
  ArchivePtr a = new_reader(format);
  if (!a) return UnpackError{UnpackStage::Open, "out of memory"};
  const int rc = archive_read_open_memory(a.get(), data.data(), data.size());
  return unpack_opened(a.get(), rc, format, target, limits);
}

std::optional<UnpackError> unpack_archive_file(const std::filesystem::path& archive_path, ArchiveFormat format,
                                               const std::filesystem::path& target, const UnpackLimits& limits) {
  Utf8Names utf8;
  ArchivePtr a = new_reader(format);
  if (!a) return UnpackError{UnpackStage::Open, "out of memory"};
  // Reads the archive file in 64 KiB blocks.
  const int rc = archive_read_open_filename(a.get(), archive_path.c_str(), 64 * 1024);
  return unpack_opened(a.get(), rc, format, target, limits);
}

}  // namespace brevanta
