/*
 * Prepares private folders for unpacking and carries a checked result into a target folder.
 * StagingFolder::make creates the folder with mkdtemp, and its destructor removes the whole tree
 * through remove_tree and remove_at. clean_unpacked walks the staged tree with clean_at, dropping
 * every entry that is not a folder or a single-name regular file and fixing modes as it goes.
 * move_into then places each top-level name with a no-replace rename, falls back to Copier across
 * file systems, and removes what it already placed when a later name fails. Every walk works
 * relative to open descriptors with openat and fstatat, and checks entries without following
 * links.
 */
#include "online/staging.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/files.hpp"
#include "core/unique_fd.hpp"
#include "online/archive_unpack.hpp"
#include "online/destination.hpp"

namespace brevanta {
namespace {

// The copier checks free space once per 1 MiB read rather than on every piece; with 64 KiB pieces
// that is once every 16 pieces.
constexpr uint64_t kSpaceCheckEvery = uint64_t{1} << 20;
constexpr size_t kCopyPiece = 64 * 1024;

struct DirClose {
  void operator()(DIR* d) const { ::closedir(d); }
};

// The names in an open folder, "." and ".." left out.
std::optional<std::vector<std::string>> names_in(int dir_fd) {
  // The listing works on a duplicate because fdopendir takes ownership of the descriptor and
  // closedir closes it, so the caller's descriptor stays open.
  const int dup = ::fcntl(dir_fd, F_DUPFD_CLOEXEC, 0);
  if (dup < 0) return std::nullopt;
  std::unique_ptr<DIR, DirClose> dir(::fdopendir(dup));
  if (!dir) {
    ::close(dup);
    return std::nullopt;
  }
  // The duplicate shares the read position with every earlier listing.
  ::rewinddir(dir.get());
  std::vector<std::string> out;
  // readdir returns null both at the end and on an error, and the two are not told apart, so a
  // read error yields a shorter list.
  while (const dirent* e = ::readdir(dir.get())) {
    const std::string_view name = e->d_name;
    if (name != "." && name != "..") out.emplace_back(name);
  }
  return out;
}

bool lstat_at(int dir_fd, const std::string& name, struct stat& st) {
  return ::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

UniqueFd open_folder_at(int dir_fd, const char* name) {
  return UniqueFd(::openat(dir_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Removes `top` in `parent`. Walks down one folder at a time keeping a single
// descriptor and the names on the way, so no depth runs out of descriptors or
// stack. The writers are gone by now, so ".." leads back where it came from.
bool remove_at(int parent, const std::string& top) {
  struct stat st {};
  // A name that is already gone counts as removed, so cleaning up twice succeeds.
  if (!lstat_at(parent, top, st)) return errno == ENOENT;
  // Links are unlinked as entries and never followed, because lstat_at does not follow them.
  if (!S_ISDIR(st.st_mode)) return ::unlinkat(parent, top.c_str(), 0) == 0;
  ::fchmodat(parent, top.c_str(), 0700, 0);
  UniqueFd cur = open_folder_at(parent, top.c_str());
  if (!cur) return false;
  // trail holds the names from top down to the folder in cur, so its size is the current depth
  // plus one.
  std::vector<std::string> trail{top};
  for (;;) {
    const auto names = names_in(cur.get());
    if (!names) return false;
    std::optional<std::string> sub;
    // Each pass unlinks every non-folder and remembers only the first subfolder. For top/a/ and
    // top/b/, the walk enters a, empties it, goes up, removes a, lists top again, then enters b.
    for (const std::string& name : *names) {
      struct stat s {};
      if (lstat_at(cur.get(), name, s) && S_ISDIR(s.st_mode)) {
        if (!sub) sub = name;
        continue;
      }
      // ENOENT is tolerated for an entry that disappeared between the listing and the unlink.
      if (::unlinkat(cur.get(), name.c_str(), 0) != 0 && errno != ENOENT) return false;
    }
    if (sub) {
      ::fchmodat(cur.get(), sub->c_str(), 0700, 0);
      UniqueFd next = open_folder_at(cur.get(), sub->c_str());
      if (!next) return false;
      trail.push_back(std::move(*sub));
      cur = std::move(next);
      continue;
    }
    // Back at the top, cur is top itself, so top is removed from the caller's parent descriptor.
    if (trail.size() == 1) return ::unlinkat(parent, top.c_str(), AT_REMOVEDIR) == 0;
    // ".." of cur is the previous folder in trail, and trail.back() names the folder just emptied
    // inside it.
    UniqueFd up(::openat(cur.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!up || ::unlinkat(up.get(), trail.back().c_str(), AT_REMOVEDIR) != 0) return false;
    trail.pop_back();
    cur = std::move(up);
  }
}

// errno is read when this is called, so it must come straight after the failing call.
Status last_error() { return fail(os_error_text(errno)); }

// depth counts levels below the cleaned folder; a folder found at depth 64 or more is removed
// whole instead of being entered.
Status clean_at(int dir, int depth) {
  const auto names = names_in(dir);
  if (!names) return last_error();
  for (const std::string& name : *names) {
    struct stat st {};
    if (!lstat_at(dir, name, st)) return last_error();
    if (S_ISDIR(st.st_mode)) {
      if (depth >= kMaxUnpackDepth) {
        if (!remove_at(dir, name)) return last_error();
        continue;
      }
      // Keeps the 0777 bits and adds owner rwx, so set-id and sticky bits are cleared and the
      // folder can be entered.
      if (::fchmodat(dir, name.c_str(), (st.st_mode & 0777) | 0700, 0) != 0) return last_error();
      UniqueFd sub = open_folder_at(dir, name.c_str());
      if (!sub) return last_error();
      if (auto cleaned = clean_at(sub.get(), depth + 1); !cleaned) return cleaned;
    } else if (S_ISREG(st.st_mode) && st.st_nlink == 1) {
      // For mode 04755, wanted is 0755, which differs in the 07777 bits, so chmod runs; for 0644,
      // wanted equals the mode and nothing is changed.
      const mode_t wanted = (st.st_mode & 0777) | 0600;
      if ((st.st_mode & 07777) != wanted && ::fchmodat(dir, name.c_str(), wanted, 0) != 0) return last_error();
    } else if (::unlinkat(dir, name.c_str(), 0) != 0) {
      return last_error();
    }
  }
  return {};
}

// Copies a cleaned tree (folders and regular files only) to another file system.
class Copier {
 public:
  // target_ keeps a reference, so the path passed here must outlive the Copier; in move_into it is
  // move_into's own parameter.
  Copier(const std::filesystem::path& target, uint64_t keep_free) : target_(target), keep_free_(keep_free) {}

  // `made` turns true once the entry exists in `to`, so only ours is removed.
  Status copy(int from, int to, const std::string& name, bool& made) {
    struct stat st {};
    if (!lstat_at(from, name, st)) return last_error();
    if (S_ISDIR(st.st_mode)) {
      // Fails with EEXIST when the name already exists in `to`, so nothing in the target is ever
      // merged into.
      if (::mkdirat(to, name.c_str(), 0777) != 0) return last_error();
      made = true;
      UniqueFd src = open_folder_at(from, name.c_str());
      UniqueFd dst = open_folder_at(to, name.c_str());
      if (!src || !dst) return last_error();
      const auto names = names_in(src.get());
      if (!names) return last_error();
      for (const std::string& child : *names) {
        bool child_made = false;
        if (auto copied = copy(src.get(), dst.get(), child, child_made); !copied) return copied;
      }
      return {};
    }
    // Other kinds are skipped without error; after clean_unpacked only folders and regular files
    // remain.
    if (!S_ISREG(st.st_mode)) return {};
    // O_NONBLOCK keeps the open from hanging if the entry turned out to be a pipe.
    UniqueFd in(::openat(from, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!in) return last_error();
    // O_EXCL refuses a name that already exists, so no existing file is overwritten.
    UniqueFd out(::openat(to, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!out) return last_error();
    made = true;
    std::unique_ptr<char[]> buf(new char[kCopyPiece]);
    for (;;) {
      const ssize_t n = ::read(in.get(), buf.get(), kCopyPiece);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return last_error();
      if (n == 0) break;
      // The counter carries over between files, so many small files still trigger regular space
      // checks.
      since_check_ += static_cast<uint64_t>(n);
      if (since_check_ >= kSpaceCheckEvery) {
        since_check_ = 0;
        if (disk_nearly_full(target_, keep_free_)) return fail(std::string(kDiskNearlyFullMessage));
      }
      if (auto w = write_all(out.get(), std::string_view(buf.get(), static_cast<size_t>(n))); !w) return w;
    }
    // A close error is reported, because delayed write errors can first show up there.
    if (out.close() != 0) return last_error();
    return {};
  }

 private:
  const std::filesystem::path& target_;
  uint64_t keep_free_;
  uint64_t since_check_ = 0;
};

Status place(int from, int to, const std::string& name, Copier& copier) {
  // RENAME_NOREPLACE fails with EEXIST instead of replacing an entry already in the target.
  if (::renameat2(from, name.c_str(), to, name.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (errno == EINVAL || errno == ENOSYS) {
    // A file system (or kernel) without no-replace renames.
    struct stat st {};
    // Without no-replace support, an existing entry is looked up first and reported as EEXIST.
    if (lstat_at(to, name, st)) return fail(os_error_text(EEXIST));
    if (::renameat(from, name.c_str(), to, name.c_str()) == 0) return {};
  }
  // EXDEV means the two folders are on different file systems; any other error is returned as it
  // is.
  if (errno != EXDEV) return last_error();
  bool made = false;
  Status copied = copier.copy(from, to, name, made);
  // Removal happens only when the copy made the entry, so an entry that was already in the target
  // is left alone.
  if (!copied && made) remove_at(to, name);
  return copied;
}

}  // namespace

std::filesystem::path default_staging_root() {
  std::error_code ec;
  auto root = std::filesystem::temp_directory_path(ec);
  // Falls back to /tmp when temp_directory_path reports an error.
  return ec ? std::filesystem::path("/tmp") : root;
}

Result<StagingFolder> StagingFolder::make(const std::filesystem::path& root, std::string_view prefix) {
  // mkdtemp replaces the trailing six X's in place inside the string's buffer.
  std::string pattern = (root / (std::string(prefix) + "XXXXXX")).string();
  if (!::mkdtemp(pattern.data()))
    return fail("Cannot make a private folder in " + path_text(root) + ": " + os_error_text(errno));
  return StagingFolder(std::filesystem::path(std::move(pattern)));
}

// The source's path is left empty, so its destructor removes nothing.
StagingFolder::StagingFolder(StagingFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}

StagingFolder::~StagingFolder() {
  if (!path_.empty()) remove_tree(path_);
}

void remove_tree(const std::filesystem::path& path) {
  // A bare name has no parent path, so it is removed relative to ".".
  const std::filesystem::path parent = path.has_parent_path() ? path.parent_path() : ".";
  UniqueFd dir(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // Failures are ignored: the parent open failing or remove_at stopping early leaves the rest in
  // place.
  if (dir) remove_at(dir.get(), path.filename().string());
}

Status clean_unpacked(const std::filesystem::path& folder) {
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!dir) return last_error();
  return clean_at(dir.get(), 0);
}

Status move_into(const std::filesystem::path& staged, const std::filesystem::path& target, uint64_t keep_free_bytes) {
  // The staged folder itself must not be a link; the target is opened even if its path goes
  // through links.
  UniqueFd from(::open(staged.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!from) return last_error();
  UniqueFd to(::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!to) return last_error();
  const auto names = names_in(from.get());
  if (!names) return last_error();
  Copier copier(target, keep_free_bytes);
  // placed lists the names that are already done, so they can be undone in order when a later name
  // fails.
  std::vector<std::string> placed;
  for (const std::string& name : *names) {
    if (auto moved = place(from.get(), to.get(), name, copier); !moved) {
      // Undo errors are ignored; any partial entry from the failing name was already handled
      // inside place.
      for (const std::string& done : placed) remove_at(to.get(), done);
      return moved;
    }
    placed.push_back(name);
  }
  return {};
}

}  // namespace brevanta
