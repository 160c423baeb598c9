/*
 * Builds a .setlistx file from songs already looked up. Each song becomes one member, prepared in
 * parallel and written in setlist order into a ZIP that streams into a hidden temporary file
 * beside the destination. The manifest, which lists the member names the songs actually got, is
 * added last. Only a finished ZIP is synced and renamed over the destination; on any earlier
 * failure the temporary file is removed when it goes out of scope.
 */
#include "setlists/setlist_bundle.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <tbb/parallel_pipeline.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <optional>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "core/files.hpp"
#include "core/json.hpp"
#include "setlists/zip_writer.hpp"

namespace brevanta {
namespace {

namespace fs = std::filesystem;

// One song's member, ready to be written: a folder already packed into an
// inner ZIP, or a song file that the writer streams.
struct Member {
  std::string name;
  // Exactly one of inner_zip and file is used: inner_zip holds a packed folder's bytes, and file
  // is a song file that write_member streams from disk.
  std::optional<std::string> inner_zip;
  fs::path file;
};

// Folder contents are sorted by relative name, so the same folder packs into members in the same
// order whatever order the directory lists them in. An iteration error aborts the packing.
Result<std::string> pack_folder(const fs::path& folder) {
  std::vector<std::pair<std::string, fs::path>> files;
  std::error_code ec;
  const std::string& root = folder.native();
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // symlink_status does not follow links, so symbolic links, and anything else that is not a
    // regular file, are left out of the inner ZIP.
    if (it->symlink_status(ec).type() != fs::file_type::regular) continue;
    std::string relative = it->path().native().substr(root.size());
    // With root "/a/b", the entry "/a/b/c/d.ini" gives "/c/d.ini" and then "c/d.ini"; when root
    // already ends in a slash the erase changes nothing.
    relative.erase(0, relative.find_first_not_of('/'));
    files.emplace_back(path_text(relative), it->path());
  }
  if (ec) return fail(os_error_text(ec.value()));
  std::sort(files.begin(), files.end());

  std::string bytes;
  {
    auto zip = ZipWriter::to_memory(bytes);
    if (!zip) return fail(zip.error());
    for (const auto& [name, path] : files) {
      if (auto added = zip.value().add_file(name, path); !added) return fail(added.error());
    }
    if (auto done = zip.value().finish(); !done) return fail(done.error());
  }
  return bytes;
}

// The caller saw a regular file; should a FIFO have taken its place since,
// the non-blocking open and the type check keep the export from waiting on it.
Result<std::string> first_bytes(const fs::path& path, size_t count) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return fail(os_error_text(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail("Song file not found: " + path_text(path));
  }
  std::string head(count, '\0');
  ssize_t n;
  do {
    // One pread at offset 0, retried only on EINTR; a short read is kept, so a three-byte file
    // yields a three-byte head.
    n = ::pread(fd, head.data(), count, 0);
  } while (n < 0 && errno == EINTR);
  // errno is saved before close, which could overwrite it.
  const int read_errno = errno;
  ::close(fd);
  if (n < 0) return fail(os_error_text(read_errno));
  head.resize(static_cast<size_t>(n));
  return head;
}

Result<Member> prepare_member(const BundleSong& s) {
  const fs::path path(s.song.path);
  // The member name uses the song's setlist position, not its index among found songs, so ids [a,
  // unknown, c] give songs/0 and songs/2.
  const std::string base = "songs/" + std::to_string(s.position);
  std::error_code ec;
  // fs::status follows links and ec swallows its error, so a missing path is neither a folder nor
  // a file and ends in "Song file not found".
  const auto status = fs::status(path, ec);
  if (fs::is_directory(status)) {
    auto packed = pack_folder(path);
    if (!packed) return fail(packed.error());
    return Member{base + ".zip", std::move(packed.value()), {}};
  }
  if (fs::is_regular_file(status)) {
    // Six bytes cover the longest prefix song_file_extension tests for.
    auto head = first_bytes(path, 6);
    if (!head) return fail(head.error());
    return Member{base + "." + std::string(song_file_extension(head.value())), std::nullopt, path};
  }
  return fail("Song file not found: " + s.song.path);
}

Status write_member(ZipWriter& zip, const Member& m) {
  return m.inner_zip ? zip.add(m.name, *m.inner_zip) : zip.add_file(m.name, m.file);
}

std::string manifest_json(std::string_view setlist_name, std::span<const BundleSong> songs,
                          const std::vector<std::string>& members) {
  return json::pretty([&](json::Pretty& w) {
    w.StartObject();
    json::key(w, "version"), w.Uint(1);
    json::key(w, "name"), json::string(w, setlist_name);
    json::key(w, "songs");
    w.StartArray();
    for (size_t i = 0; i < songs.size(); ++i) {
      const Song& song = songs[i].song;
      const auto& record = songs[i].record;
      w.StartObject();
      json::key(w, "name"), json::string(w, song.name);
      json::key(w, "artist"), json::string(w, song.artist);
      json::key(w, "album"), json::string(w, song.album);
      json::key(w, "charter"), json::string(w, song.charter);
      json::key(w, "hash"), json::string(w, song.hash);
      // Without a download record the link and source are empty, and fileName falls back to the
      // song path's last component.
      json::key(w, "downloadUrl"), json::string(w, record ? record->url : "");
      json::key(w, "source"), json::string(w, record ? record->source : "");
      json::key(w, "fileName"), json::string(w, record ? record->fileName : last_path_component(song.path));
      // members[i] belongs to songs[i] because write_members returns names in setlist order and
      // returns an error rather than a partial list.
      json::key(w, "bundle"), json::string(w, members[i]);
      w.EndObject();
    }
    w.EndArray();
    w.EndObject();
  });
}

// Songs are prepared in parallel (packing a folder is the slow part) and
// written in setlist order; the token count bounds how many packed folders
// wait in memory at once.
Result<std::vector<std::string>> write_members(ZipWriter& zip, std::span<const BundleSong> songs) {
  std::vector<std::optional<Result<Member>>> slots(songs.size());
  std::vector<std::string> names;
  Status status;
  std::atomic<bool> failed{false};
  size_t next = 0;
  // hardware_concurrency may report 0, so at least 2 tokens run; the token count caps how many
  // songs are in flight, and so how many packed folders are held at once.
  const size_t tokens = std::max(2u, std::thread::hardware_concurrency());
  tbb::parallel_pipeline(
      tokens, tbb::make_filter<void, size_t>(tbb::filter_mode::serial_in_order, [&](tbb::flow_control& fc) -> size_t {
                // Serial stage: hands out indices 0..n-1 and stops handing them out once a write
                // has failed; next is touched only here.
                if (next == songs.size() || failed.load()) {
                  fc.stop();
                  return 0;
                }
                return next++;
              }) & tbb::make_filter<size_t, size_t>(tbb::filter_mode::parallel, [&](size_t i) {
                // The only concurrent stage; each item writes only its own slot, so no two threads
                // share one.
                if (!failed.load()) slots[i] = prepare_member(songs[i]);
                return i;
              }) & tbb::make_filter<size_t, void>(tbb::filter_mode::serial_in_order, [&](size_t i) {
                // Moving the slot out and resetting it frees a packed folder's bytes as soon as it
                // is written.
                std::optional<Result<Member>> slot = std::move(slots[i]);
                slots[i].reset();
                // Items still in flight after a failure pass through without being written; status
                // and names are changed only in this serial stage.
                if (failed.load() || !slot) return;
                Status written = slot->ok() ? write_member(zip, slot->value()) : Status(fail(slot->error()));
                if (!written) {
                  status = std::move(written);
                  failed = true;
                  return;
                }
                names.push_back(slot->value().name);
              }));
  if (!status) return fail(status.error());
  return names;
}

// A fresh file beside the destination that is removed again unless it was
// renamed into place.
class PartFile {
 public:
  // Tries up to 16 random names with O_EXCL, so an existing file is never opened. For dest
  // "/x/my.setlistx" a name looks like "/x/.my.setlistx.part-123". Errors other than EEXIST stop
  // at once.
  explicit PartFile(const fs::path& dest) {
    const fs::path dir = dest.parent_path().empty() ? fs::path(".") : dest.parent_path();
    std::random_device random;
    for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
      path_ = dir / ("." + dest.filename().string() + ".part-" + std::to_string(random()));
      fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) error_ = os_error_text(errno);
    // created_ limits the destructor's unlink to a file this object made itself.
    created_ = fd_ >= 0;
  }
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;
  ~PartFile() {
    if (fd_ >= 0) ::close(fd_);
    if (created_ && !placed_) ::unlink(path_.c_str());
  }

  int fd() const { return fd_; }
  const std::string& error() const { return error_; }

  // Flushes, closes and renames the file to `dest`.
  Status place(const fs::path& dest) {
    // fsync comes before the rename so the renamed file's contents are on disk. fd_ is cleared
    // before close's result is checked, so the destructor never closes it twice; if fsync fails,
    // the destructor closes the descriptor and removes the file.
    if (::fsync(fd_) != 0 || ::close(std::exchange(fd_, -1)) != 0) return fail(os_error_text(errno));
    // The temporary file sits in dest's own folder, so rename replaces an existing bundle in one
    // step.
    if (::rename(path_.c_str(), dest.c_str()) != 0) return fail("Cannot create file: " + os_error_text(errno));
    placed_ = true;
    return {};
  }

 private:
  fs::path path_;
  int fd_ = -1;
  std::string error_;
  bool created_ = false;
  bool placed_ = false;
};

}  // namespace

std::string_view song_file_extension(std::string_view head) {
  if (head.starts_with("SNGPKG")) return "sng";
  if (head.starts_with("PK\x03\x04")) return "zip";
  if (head.starts_with("CON ") || head.starts_with("LIVE") || head.starts_with("PIRS")) return "con";
  // Anything unrecognised, including a head shorter than every prefix tested, becomes "bin".
  return "bin";
}

// Splits on "/" and keeps the last part that is neither empty nor "."; "a/b/" gives "b", while
// "x/.." and "" both give "song".
std::string last_path_component(std::string_view path) {
  std::string_view last;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") last = part;
    start = end + 1;
  }
  if (last.empty() || last == "..") return "song";
  return std::string(last);
}

Status write_setlist_bundle(const fs::path& dest, std::string_view setlist_name, std::span<const BundleSong> songs) {
  // Replacing a file the user may not write is refused, as writing into it would be.
  if (::faccessat(AT_FDCWD, dest.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT)
    return fail("Cannot create file: " + os_error_text(errno));
  // Any return below that comes before place leaves the part file to be unlinked by its
  // destructor, so dest is never touched.
  PartFile part(dest);
  if (part.fd() < 0) return fail("Cannot create file: " + part.error());

  auto zip = ZipWriter::to_descriptor(part.fd());
  if (!zip) return fail(zip.error());
  // Members go first because the manifest lists the names they were given.
  auto members = write_members(zip.value(), songs);
  if (!members) return fail(members.error());
  if (auto added = zip.value().add("setlist.json", manifest_json(setlist_name, songs, members.value())); !added)
    return added;
  if (auto done = zip.value().finish(); !done) return done;
  return part.place(dest);
}

}  // namespace brevanta
