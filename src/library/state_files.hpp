#pragma once
// The config folder's JSON files: strict reading with silent defaults, and
// whole-file atomic writes in the two-space pretty layout. Saves keep what
// another process wrote to the same file since this one read it.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/files.hpp"
#include "core/json.hpp"
#include "core/result.hpp"
#include "library/app_state.hpp"

namespace brevanta {

inline constexpr const char* kSettingsFile = "settings.json";
inline constexpr const char* kLibraryFile = "library.json";
inline constexpr const char* kSetlistsFile = "setlists.json";
inline constexpr const char* kDownloadsFile = "downloads.json";

// Parses the file with `read` (which returns nothing on a shape error);
// any problem gives `fallback`. The file itself is never touched.
template <class T, class Reader>
T read_state_file(const std::filesystem::path& dir, std::string_view name, Reader&& read, T fallback);

std::optional<std::string> read_state_text(const std::filesystem::path& dir, std::string_view name);

Status write_state_file(const std::filesystem::path& dir, std::string_view name, std::string_view pretty_json);

struct LoadedState {
  Settings settings;
  std::vector<Setlist> setlists;
  std::vector<Song> library;
  std::vector<DownloadRecord> downloads;
  // The files the values came from; nothing where the default was used.
  struct Stamps {
    std::optional<FileStamp> settings, setlists, library, downloads;
  } stamps;
  // One text per file that is there but could not be used.
  std::vector<std::string> notices;
};

// Creates the folder if needed (a failure shows up at the first write) and
// reads the four start-up files in their order. A file that is there but
// cannot be used is left as it is (its value is the default) and noticed; the
// first save of it renames it aside before writing to
// "<stem>.unreadable-<local time>.json".
LoadedState load_state(const std::filesystem::path& dir);

std::unique_ptr<AppState> make_app_state(std::filesystem::path dir, LoadedState loaded);

// Save a member: copy it under its lock (inside the file's writer lock and
// the config folder's lock that other processes take too), then write outside
// the member lock. When the file is no longer the one this process last read
// or wrote, its content is merged into the member first (state_merge.hpp), so
// neither side's changes are lost.
Status save_settings(AppState& state);
Status save_library(AppState& state);
Status save_setlists(AppState& state);
Status save_downloads(AppState& state);

template <class T, class Reader>
T read_state_file(const std::filesystem::path& dir, std::string_view name, Reader&& read, T fallback) {
  auto text = read_state_text(dir, name);
  if (!text) return fallback;
  auto doc = json::parse(*text);
  if (!doc) return fallback;
  std::optional<T> value = read(static_cast<const json::Value&>(*doc));
  if (!value) return fallback;
  return std::move(*value);
}

}  // namespace brevanta
