#include "online/download_registry.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "library/state_files.hpp"

namespace brevanta {
namespace {

namespace fs = std::filesystem;

bool holds(const fs::path& folder, const fs::path& path) {
  const fs::path f = folder.lexically_normal(), p = path.lexically_normal();
  auto fi = f.begin(), pi = p.begin();
  for (; fi != f.end() && !fi->empty(); ++fi, ++pi) {
    if (pi == p.end() || *fi != *pi) return false;
  }
  return true;
}

// The configured folder holding the record (the deepest one), else the folder it sits in.
fs::path home_folder(const std::vector<std::string>& folders, const fs::path& path) {
  fs::path best;
  for (const auto& f : folders) {
    if (!f.empty() && holds(f, path) && fs::path(f).lexically_normal().native().size() > best.native().size())
      best = fs::path(f).lexically_normal();
  }
  return best.empty() ? path.parent_path() : best;
}

bool is_missing(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

bool is_folder(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Only a song missing from a folder that is there is gone: under an unplugged
// drive or unmounted share the record waits for the folder to come back.
bool gone(const std::vector<std::string>& folders, const DownloadRecord& r) {
  return is_missing(r.path) && is_folder(home_folder(folders, r.path));
}

}  // namespace

std::vector<std::string> downloaded_md5s(AppState& state) {
  std::vector<std::string> folders = state.settings.with([](Settings& s) {
    auto out = s.libraryPaths;
    if (s.downloadPath) out.push_back(*s.downloadPath);
    return out;
  });
  bool pruned = false;
  auto md5s = state.downloads.with([&](std::vector<DownloadRecord>& records) {
    pruned = std::erase_if(records, [&](const DownloadRecord& r) { return gone(folders, r); }) > 0;
    std::vector<std::string> out;
    out.reserve(records.size());
    for (const auto& r : records) out.push_back(r.md5);
    return out;
  });
  if (pruned) (void)save_downloads(state);
  return md5s;
}

}  // namespace brevanta
