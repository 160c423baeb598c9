/*
 * Finds songs under the library folders in two passes. collect_candidates walks each folder depth
 * first, and look_at_file turns files into candidates. A candidate is a folder holding a marker
 * file, a .sng file, or any other file whose extension is not on the skip list, which is taken as
 * a package. One seen set spans all folders, so each path becomes a candidate once.
 * scan_library_folders then reads every candidate and emits progress as candidates finish.
 */
#include "library/scanner.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <set>
#include <string_view>

#include "chart/song_folder.hpp"
#include "core/ascii_case.hpp"
#include "core/files.hpp"
#include "core/text_utf8.hpp"
#include "sng/sng_song.hpp"
#include "stfs/package_songs.hpp"

namespace brevanta {
namespace {

constexpr std::array<std::string_view, 4> kMarkers = {"song.ini", "notes.mid", "notes.midi", "notes.chart"};

constexpr std::array<std::string_view, 38> kSkippedExtensions = {
    "ogg",  "opus", "mp3", "wav", "flac", "m4a", "ogv",   "mp4", "webm", "avi", "png", "jpg", "jpeg",
    "webp", "bmp",  "gif", "ico", "svg",  "ini", "chart", "mid", "midi", "sng", "txt", "md",  "json",
    "dat",  "db",   "bak", "log", "zip",  "rar", "7z",    "exe", "dll",  "pdf", "ttf", "otf"};

bool is_marker(std::string_view lower_name) {
  return std::find(kMarkers.begin(), kMarkers.end(), lower_name) != kMarkers.end();
}

// "a.tar" → "tar"; ".hidden" and "plain" have none.
std::optional<std::string_view> extension_of(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

// A name with no extension, or one whose extension is not valid UTF-8, is never skipped, so it
// becomes a package candidate.
bool skipped_extension(std::string_view raw_name) {
  auto ext = extension_of(raw_name);
  if (!ext || utf8_repair(*ext) != *ext) return false;
  const std::string lower = ascii_lowered(*ext);
  return std::find(kSkippedExtensions.begin(), kSkippedExtensions.end(), lower) != kSkippedExtensions.end();
}

// Identity for the seen set: components without empty pieces, so "/m//a/"
// and "/m/a" are the same folder. Overlapping library folders reach the same
// entries twice; each is a candidate once.
std::string folder_key(const std::filesystem::path& p) {
  std::string key;
  for (const auto& part : p) {
    const std::string& s = part.native();
    // The root component "/" is dropped and the loop re-adds a slash before each piece, so
    // "/m//a/" and "/m/a" both give "/m/a".
    if (s.empty() || s == "/") continue;
    key += '/';
    key += s;
  }
  return key;
}

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

struct Entry {
  std::string name;
  bool is_dir;
};

// One level of a directory, links not followed; unreadable gives nothing.
std::vector<Entry> list_dir(const std::filesystem::path& dir) {
  std::vector<Entry> entries;
  std::unique_ptr<DIR, DirCloser> d(::opendir(dir.c_str()));
  if (!d) return entries;
  while (dirent* e = ::readdir(d.get())) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    unsigned char type = e->d_type;
    // Some filesystems leave the type unset; fstatat, without following links, fills it in, and an
    // entry it cannot stat is dropped.
    if (type == DT_UNKNOWN) {
      struct stat st {};
      if (::fstatat(::dirfd(d.get()), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
    }
    // Links, devices and other kinds are left out, so the walk never follows a link, and link
    // loops cannot trap it.
    if (type == DT_DIR || type == DT_REG) entries.push_back({std::string(name), type == DT_DIR});
  }
  return entries;
}

void look_at_file(const std::filesystem::path& dir, const Entry& file, const std::string& source,
                  std::set<std::string>& seen, std::vector<ScanCandidate>& out) {
  // Names are compared repaired and lower-cased, so "Song.INI" counts as a marker and "X.SNG" as
  // an SNG.
  const std::string lower = ascii_lowered(utf8_repair(file.name));
  if (is_marker(lower)) {
    // A marker file makes its folder the candidate; the walk still goes into its subfolders, and
    // its other unskipped files are still looked at.
    if (seen.insert(folder_key(dir)).second) out.push_back({dir, source, CandidateKind::Folder});
  } else if (lower.ends_with(".sng") || !skipped_extension(file.name)) {
    auto path = dir / file.name;
    if (!seen.insert(folder_key(path)).second) return;
    out.push_back({std::move(path), source, lower.ends_with(".sng") ? CandidateKind::Sng : CandidateKind::Package});
  }
}

// Depth first with an explicit stack, so deep trees cannot overflow.
void walk(const std::filesystem::path& root, const std::string& source, std::set<std::string>& seen,
          std::vector<ScanCandidate>& out) {
  struct Frame {
    std::filesystem::path dir;
    std::vector<Entry> entries;
    size_t next = 0;
  };
  std::vector<Frame> stack;
  stack.push_back({root, list_dir(root)});
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.entries.size()) {
      stack.pop_back();
      continue;
    }
    // Copied, since pushing a new frame can reallocate the stack and leave top and its entries
    // dangling.
    const Entry entry = top.entries[top.next++];
    if (entry.is_dir) {
      auto sub = top.dir / entry.name;
      auto entries = list_dir(sub);
      stack.push_back({std::move(sub), std::move(entries)});
    } else {
      look_at_file(top.dir, entry, source, seen, out);
    }
  }
}

std::string progress_payload(size_t done, size_t total, std::string_view current) {
  return json::compact([&](json::Compact& w) {
    w.StartObject();
    json::key(w, "done"), w.Uint64(done);
    json::key(w, "total"), w.Uint64(total);
    json::key(w, "current"), json::string(w, current);
    w.EndObject();
  });
}

}  // namespace

std::vector<ScanCandidate> collect_candidates(const std::vector<std::string>& library_folders) {
  std::vector<ScanCandidate> out;
  std::set<std::string> seen;
  for (const auto& folder : library_folders) {
    struct stat st {};
    // stat follows links, so a library folder may itself be a link to a folder; a path naming a
    // file is passed over.
    if (::stat(folder.c_str(), &st) != 0) continue;  // a missing folder is no error
    if (S_ISDIR(st.st_mode)) walk(folder, folder, seen, out);
  }
  return out;
}

std::vector<Song> read_candidate(const ScanCandidate& c) {
  switch (c.kind) {
    case CandidateKind::Folder:
      return {read_song_folder(c.path, c.source)};
    case CandidateKind::Sng:
      return {read_sng_song(c.path, c.source)};
    case CandidateKind::Package:
      return read_package_songs(c.path, c.source);
  }
  // Reached only for a kind value outside the enumerators.
  return {};
}

std::vector<Song> scan_library_folders(const std::vector<std::string>& library_folders, const EmitEvent& emit) {
  const auto candidates = collect_candidates(library_folders);
  const size_t total = candidates.size();
  emit("scan-progress", progress_payload(0, total, ""));
  // Atomic, so the count stays right should read_candidates call back from several threads.
  std::atomic<size_t> done{0};
  return read_candidates(candidates, [&](size_t, const std::vector<Song>& songs) {
    const size_t n = ++done;
    // Progress goes out every 32nd candidate and at the last one: with 70 candidates there are
    // events at 0, 32, 64 and 70.
    if (n % 32 == 0 || n == total)
      emit("scan-progress", progress_payload(n, total, songs.empty() ? "" : songs[0].name));
  });
}

}  // namespace brevanta
