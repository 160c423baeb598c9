/*
 * Downloads a RhythmVerse file into memory with a cookie-keeping client, installs it into a fresh
 * private folder under `temp_root`, and previews the first song installed there. PrivateFolder
 * makes that folder and removes it when destroyed. Because it is a local of rhythmverse_preview,
 * the folder lasts until the function returns, after preview_audio has run. Any failure along the
 * way gives an empty Preview.
 */
#include "rhythmverse/rhythmverse_preview.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <utility>

#include "core/files.hpp"
#include "mogg/preview_audio.hpp"
#include "online/download.hpp"
#include "online/file_kind.hpp"
#include "online/install.hpp"
#include "online/staging.hpp"
#include "rhythmverse/rhythmverse_download.hpp"

namespace brevanta {
namespace {

// Caps the numbered names tried; once this many are taken, make gives up and the preview is empty.
constexpr unsigned kFolderAttempts = 10000;

// A folder of our own, removed with everything in it when this goes away.
class PrivateFolder {
 public:
  static std::optional<PrivateFolder> make(const std::filesystem::path& root) {
    // The process id keeps separate processes apart and n counts up within one, so process 4321
    // tries brevanta-preview-4321-0, then -1, and so on.
    const std::string prefix = "brevanta-preview-" + std::to_string(::getpid()) + "-";
    for (unsigned n = 0; n < kFolderAttempts; ++n) {
      std::filesystem::path path = root / (prefix + std::to_string(n));
      // mkdir never reuses what is there, a link included.
      if (::mkdir(path.c_str(), 0700) == 0) return PrivateFolder(std::move(path));
      // Only EEXIST moves on to the next number; any other error, such as a missing root or no
      // permission, ends the search at once.
      if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
  }
  // The source is left with an empty path, so its destructor removes nothing; std::optional needs
  // this move to hold the folder.
  PrivateFolder(PrivateFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  PrivateFolder& operator=(PrivateFolder&&) = delete;
  // Removed without following a link, whatever the installed archive held.
  ~PrivateFolder() {
    if (!path_.empty()) remove_tree(path_);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  explicit PrivateFolder(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

}  // namespace

Preview rhythmverse_preview(const Hosts& hosts, std::string_view download_url, const std::filesystem::path& temp_root) {
  auto client = HttpClient::make(HttpProfile::Cookies);
  if (!client) return {};
  auto response = open_rhythmverse_file(client.value(), hosts, download_url);
  if (!response) return {};
  auto bytes = memory_download(response.value(), {}, kRhythmVersePreviewLimit);
  // A sign-in or error page served in place of the file counts as failure and is never installed.
  if (!bytes || looks_like_html(bytes.value())) return {};

  const auto folder = PrivateFolder::make(temp_root);
  if (!folder) return {};
  const std::string source = path_text(folder->path());
  auto songs = install_download(bytes.value(), "preview", folder->path(), source);
  // Swapping with an empty string frees the downloaded buffer now, before preview_audio runs,
  // rather than at return.
  std::string().swap(bytes.value());
  if (!songs || songs.value().empty()) return {};
  // Only the first installed song is previewed; its previewStartMs sets where the preview begins.
  const Song& song = songs.value().front();
  return preview_audio(song.path, song.previewStartMs);
}

}  // namespace brevanta
