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

namespace {

template <class T, class Base>
struct FileKind {
  const char* name;
  std::optional<T> (*read)(const json::Value&);
  void (*write)(json::Pretty&, const T&);
  Base (*base_of)(const T&);
  T (*merge)(const Base&, const T& mine, const T& theirs);
};

template <class T>
constexpr FileKind<std::vector<T>, RecordPrints> list_kind(const char* name,
                                                           std::optional<std::vector<T>> (*read)(const json::Value&),
                                                           void (*write)(json::Pretty&, const std::vector<T>&)) {
  return {name, read, write, [](const std::vector<T>& v) { return prints_of(v); },
          [](const RecordPrints& base, const std::vector<T>& mine, const std::vector<T>& theirs) {
            return merge_records(base, mine, theirs);
          }};
}

const FileKind<Settings, Settings> kSettingsKind{
    kSettingsFile, read_settings, [](json::Pretty& w, const Settings& s) { write_settings(w, s); },
    [](const Settings& s) { return s; }, merge_settings};
const auto kLibraryKind =
    list_kind<Song>(kLibraryFile, read_songs, [](json::Pretty& w, const std::vector<Song>& s) { write_songs(w, s); });
const auto kSetlistsKind = list_kind<Setlist>(
    kSetlistsFile, read_setlists, [](json::Pretty& w, const std::vector<Setlist>& s) { write_setlists(w, s); });
const auto kDownloadsKind = list_kind<DownloadRecord>(
    kDownloadsFile, read_download_records,
    [](json::Pretty& w, const std::vector<DownloadRecord>& s) { write_download_records(w, s); });

// The file's value and stamp, when it is a regular file in the strict shape.
template <class T, class Base>
std::optional<T> read_kind(const std::filesystem::path& file, const FileKind<T, Base>& kind,
                           std::optional<FileStamp>& stamp) {
  stamp.reset();
  auto r = read_stamped(file);
  if (r.kind != StampedRead::Kind::Read) return std::nullopt;
  auto doc = json::parse(r.bytes);
  if (!doc) return std::nullopt;
  auto value = kind.read(static_cast<const json::Value&>(*doc));
  if (value) stamp = r.stamp;
  return value;
}

template <class T, class Base>
T load_one(const std::filesystem::path& dir, const FileKind<T, Base>& kind, std::optional<FileStamp>& stamp) {
  auto file = link_target(dir / kind.name);
  if (!file) return T{};
  auto value = read_kind(file.value(), kind, stamp);
  return value ? std::move(*value) : T{};
}

}  // namespace

LoadedState load_state(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // A process killed while saving leaves its temporary file behind.
  remove_stale_temp_files(dir);
  LoadedState s;
  s.settings = load_one(dir, kSettingsKind, s.stamps.settings);
  s.setlists = load_one(dir, kSetlistsKind, s.stamps.setlists);
  s.library = load_one(dir, kLibraryKind, s.stamps.library);
  s.downloads = load_one(dir, kDownloadsKind, s.stamps.downloads);
  return s;
}

std::unique_ptr<AppState> make_app_state(std::filesystem::path dir, LoadedState loaded) {
  auto state = std::make_unique<AppState>();
  state->config_dir = std::move(dir);
  state->on_disk.settings = {loaded.stamps.settings, loaded.settings};
  state->on_disk.library = {loaded.stamps.library, prints_of(loaded.library)};
  state->on_disk.setlists = {loaded.stamps.setlists, prints_of(loaded.setlists)};
  state->on_disk.downloads = {loaded.stamps.downloads, prints_of(loaded.downloads)};
  state->settings.replace(std::move(loaded.settings));
  state->library.replace(std::move(loaded.library));
  state->setlists.replace(std::move(loaded.setlists));
  state->downloads.replace(std::move(loaded.downloads));
  return state;
}

namespace {

// Another process wrote the file since this one last saw it: its content
// joins the member, and becomes what this process knows of the file.
template <class T, class Base>
void take_in_their_changes(const std::filesystem::path& file, const FileKind<T, Base>& kind,
                           AppState::DiskView<Base>& view, Guarded<T>& member) {
  std::optional<FileStamp> stamp;
  auto theirs = read_kind(file, kind, stamp);
  if (!theirs) return;
  member.with([&](T& mine) { mine = kind.merge(view.base, mine, *theirs); });
  view = {stamp, kind.base_of(*theirs)};
}

template <class T, class Base>
Status save_member(AppState& state, std::mutex& writer, AppState::DiskView<Base>& view, Guarded<T>& member,
                   const FileKind<T, Base>& kind) {
  std::lock_guard write_lock(writer);
  FolderLock other_processes(state.config_dir);
  auto file = link_target(state.config_dir / kind.name);
  if (!file) return fail(file.error());
  if (stamp_of(file.value()) != view.stamp) take_in_their_changes(file.value(), kind, view, member);
  const T copy = member.copy();
  auto written = replace_file(file.value(), json::pretty([&](json::Pretty& w) { kind.write(w, copy); }));
  if (!written) return written;
  view = {stamp_of(file.value()), kind.base_of(copy)};
  return {};
}

}  // namespace

Status save_settings(AppState& state) {
  return save_member(state, state.write_locks.settings, state.on_disk.settings, state.settings, kSettingsKind);
}

Status save_library(AppState& state) {
  return save_member(state, state.write_locks.library, state.on_disk.library, state.library, kLibraryKind);
}

Status save_setlists(AppState& state) {
  return save_member(state, state.write_locks.setlists, state.on_disk.setlists, state.setlists, kSetlistsKind);
}

Status save_downloads(AppState& state) {
  return save_member(state, state.write_locks.downloads, state.on_disk.downloads, state.downloads, kDownloadsKind);
}

}  // namespace brevanta
