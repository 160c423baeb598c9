#include "library/state_files.hpp"

#include <system_error>

#include "core/files.hpp"

namespace brevanta {

std::optional<std::string> read_state_text(const std::filesystem::path& dir, std::string_view name) {
  return read_whole_file(dir / std::string(name));
}

// A state file that is a link (a dotfiles setup) keeps its link: the new
// content replaces the file it points at.
Status write_state_file(const std::filesystem::path& dir, std::string_view name, std::string_view pretty_json) {
  auto target = link_target(dir / std::string(name));
  if (!target) return fail(target.error());
  return replace_file(target.value(), pretty_json);
}

LoadedState load_state(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // A process killed while saving leaves its temporary file behind.
  remove_stale_temp_files(dir);
  LoadedState s;
  s.settings = read_state_file<Settings>(dir, kSettingsFile, read_settings, Settings{});
  s.setlists = read_state_file<std::vector<Setlist>>(dir, kSetlistsFile, read_setlists, {});
  s.library = read_state_file<std::vector<Song>>(dir, kLibraryFile, read_songs, {});
  s.downloads = read_state_file<std::vector<DownloadRecord>>(dir, kDownloadsFile, read_download_records, {});
  return s;
}

std::unique_ptr<AppState> make_app_state(std::filesystem::path dir, LoadedState loaded) {
  auto state = std::make_unique<AppState>();
  state->config_dir = std::move(dir);
  state->settings.replace(std::move(loaded.settings));
  state->library.replace(std::move(loaded.library));
  state->setlists.replace(std::move(loaded.setlists));
  state->downloads.replace(std::move(loaded.downloads));
  return state;
}

namespace {

template <class T, class Serialise>
Status save_member(AppState& state, std::mutex& writer, Guarded<T>& member, std::string_view name,
                   Serialise&& serialise) {
  std::lock_guard write_lock(writer);
  const T copy = member.copy();
  return write_state_file(state.config_dir, name, json::pretty([&](json::Pretty& w) { serialise(w, copy); }));
}

}  // namespace

Status save_settings(AppState& state) {
  return save_member(state, state.write_locks.settings, state.settings, kSettingsFile,
                     [](json::Pretty& w, const Settings& s) { write_settings(w, s); });
}

Status save_library(AppState& state) {
  return save_member(state, state.write_locks.library, state.library, kLibraryFile,
                     [](json::Pretty& w, const std::vector<Song>& s) { write_songs(w, s); });
}

Status save_setlists(AppState& state) {
  return save_member(state, state.write_locks.setlists, state.setlists, kSetlistsFile,
                     [](json::Pretty& w, const std::vector<Setlist>& s) { write_setlists(w, s); });
}

Status save_downloads(AppState& state) {
  return save_member(state, state.write_locks.downloads, state.downloads, kDownloadsFile,
                     [](json::Pretty& w, const std::vector<DownloadRecord>& s) { write_download_records(w, s); });
}

}  // namespace brevanta
