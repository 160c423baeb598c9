/*
 * Reads and saves the config folder's four JSON state files. A FileKind table for each file gives
 * its name, notice text, strict reader, pretty writer, base function and merge, so load_one and
 * save_member stay generic. load_state reads the files at start with their stamps and notices, and
 * make_app_state turns that into the AppState's members and its view of the disk. Each save
 * compares the file's current stamp with that view; when they differ, the file's content is merged
 * into the member before the whole file is written anew.
 */
#include "library/state_files.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "core/files.hpp"

namespace brevanta {

std::optional<std::string> read_state_text(const std::filesystem::path& dir, std::string_view name) {
  return read_whole_file(dir / std::string(name));
}

// A state file that is a link (a dotfiles setup) keeps its link: the new
// content replaces the file it points at.
Status write_state_file(const std::filesystem::path& dir, std::string_view name, std::string_view pretty_json) {
  // Writing to the resolved target keeps a link at dir/name a link; if resolving fails, nothing is
  // written.
  auto target = link_target(dir / std::string(name));
  if (!target) return fail(target.error());
  return replace_file(target.value(), pretty_json);
}

namespace {

// base_of captures what this process knows of a value, and merge combines that base with the
// member and the file's newer value.
template <class T, class Base>
struct FileKind {
  const char* name;
  const char* meanwhile;  // what the user sees while the file is not used
  std::optional<T> (*read)(const json::Value&);
  void (*write)(json::Pretty&, const T&);
  Base (*base_of)(const T&);
  T (*merge)(const Base&, const T& mine, const T& theirs);
};

// For record lists the base is the key-to-hash prints of the list, and merging is the record-level
// three-way merge.
template <class T>
constexpr FileKind<std::vector<T>, RecordPrints> list_kind(const char* name, const char* meanwhile,
                                                           std::optional<std::vector<T>> (*read)(const json::Value&),
                                                           void (*write)(json::Pretty&, const std::vector<T>&)) {
  return {name,
          meanwhile,
          read,
          write,
          [](const std::vector<T>& v) { return prints_of(v); },
          [](const RecordPrints& base, const std::vector<T>& mine, const std::vector<T>& theirs) {
            return merge_records(base, mine, theirs);
          }};
}

// Settings keep the whole value as their base, so merge_settings can compare each field with what
// was last known.
const FileKind<Settings, Settings> kSettingsKind{kSettingsFile,
                                                 "the default settings are used",
                                                 read_settings,
                                                 [](json::Pretty& w, const Settings& s) { write_settings(w, s); },
                                                 [](const Settings& s) { return s; },
                                                 merge_settings};
const auto kLibraryKind = list_kind<Song>(kLibraryFile, "the library is empty until the next scan", read_songs,
                                          [](json::Pretty& w, const std::vector<Song>& s) { write_songs(w, s); });
const auto kSetlistsKind =
    list_kind<Setlist>(kSetlistsFile, "no setlists are shown", read_setlists,
                       [](json::Pretty& w, const std::vector<Setlist>& s) { write_setlists(w, s); });
const auto kDownloadsKind = list_kind<DownloadRecord>(
    kDownloadsFile, "downloaded charts are not marked", read_download_records,
    [](json::Pretty& w, const std::vector<DownloadRecord>& s) { write_download_records(w, s); });

// The file's value and stamp, when it is a regular file in the strict shape;
// else why not (empty when the file is missing).
template <class T, class Base>
std::optional<T> read_kind(const std::filesystem::path& file, const FileKind<T, Base>& kind,
                           std::optional<FileStamp>& stamp, std::string& why_not) {
  // Both outputs are reset first, so a caller never sees a stamp or reason left over from an
  // earlier file.
  stamp.reset();
  why_not.clear();
  auto r = read_stamped(file);
  // A missing file leaves why_not empty, which callers take to mean there is nothing to report or
  // set aside.
  if (r.kind == StampedRead::Kind::Missing) return std::nullopt;
  if (r.kind == StampedRead::Kind::Refused) {
    why_not = r.refusal;
    return std::nullopt;
  }
  auto doc = json::parse(r.bytes);
  if (!doc) {
    why_not = "it is not valid JSON";
    return std::nullopt;
  }
  auto value = kind.read(static_cast<const json::Value&>(*doc));
  if (!value) {
    why_not = "an entry has a wrong type or shape";
    return std::nullopt;
  }
  // The stamp is set only on success, so a file that exists but is unusable has no stamp and
  // counts as unknown at the next save.
  stamp = r.stamp;
  return value;
}

template <class T, class Base>
T load_one(const std::filesystem::path& dir, const FileKind<T, Base>& kind, std::optional<FileStamp>& stamp,
           std::vector<std::string>& notices) {
  // The name is resolved through any link first; if that fails, the default is used with no stamp
  // and no notice.
  auto file = link_target(dir / kind.name);
  if (!file) return T{};
  std::string why_not;
  auto value = read_kind(file.value(), kind, stamp, why_not);
  if (value) return std::move(*value);
  // Only a file that exists but cannot be used gives a notice; a missing file quietly yields the
  // default.
  if (!why_not.empty()) {
    notices.push_back(std::string(kind.name) + " in " + path_text(dir) + " could not be read (" + why_not + "), so " +
                      kind.meanwhile + ". The file is kept: before anything is saved it is renamed to " +
                      std::filesystem::path(kind.name).stem().string() + ".unreadable-<date>-<time>.json beside it.");
  }
  return T{};
}

}  // namespace

LoadedState load_state(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // A process killed while saving leaves its temporary file behind.
  remove_stale_temp_files(dir);
  LoadedState s;
  // The files load in the order settings, setlists, library, downloads, which is also the order of
  // their notices.
  s.settings = load_one(dir, kSettingsKind, s.stamps.settings, s.notices);
  s.setlists = load_one(dir, kSetlistsKind, s.stamps.setlists, s.notices);
  s.library = load_one(dir, kLibraryKind, s.stamps.library, s.notices);
  s.downloads = load_one(dir, kDownloadsKind, s.stamps.downloads, s.notices);
  return s;
}

namespace {

// Renames an unusable state file to "<stem>.unreadable-<local time>[-n].json"
// in its folder and answers the new name.
Result<std::string> set_aside_state_file(const std::filesystem::path& file) {
  // Example: settings.json becomes settings.unreadable-<time>.json, then
  // settings.unreadable-<time>-2.json and so on when earlier names are taken.
  const std::string base = file.stem().string() + ".unreadable-" + local_time_stamp();
  for (int n = 1; n <= 100; ++n) {
    const std::string name = base + (n == 1 ? "" : "-" + std::to_string(n)) + ".json";
    const auto target = file.parent_path() / name;
    struct stat st {};
    // A name counts as free only when lstat fails with ENOENT; any other lstat result moves on to
    // the next number.
    if (::lstat(target.c_str(), &st) == 0 || errno != ENOENT) continue;
    if (::rename(file.c_str(), target.c_str()) != 0) return fail(os_error_text(errno));
    return name;
  }
  // After 100 taken names it gives up with the text for EEXIST, and the file stays where it was.
  return fail(os_error_text(EEXIST));
}

}  // namespace

std::unique_ptr<AppState> make_app_state(std::filesystem::path dir, LoadedState loaded) {
  auto state = std::make_unique<AppState>();
  state->config_dir = std::move(dir);
  // The view of the disk holds each file's stamp and base as loaded, so a later save can tell
  // whether another writer changed the file.
  state->on_disk.settings = {loaded.stamps.settings, loaded.settings};
  state->on_disk.library = {loaded.stamps.library, prints_of(loaded.library)};
  state->on_disk.setlists = {loaded.stamps.setlists, prints_of(loaded.setlists)};
  // What the pages know of the setlists starts from the same prints as the setlists file's view.
  state->setlists_pages_know.replace(prints_of(loaded.setlists));
  state->on_disk.downloads = {loaded.stamps.downloads, prints_of(loaded.downloads)};
  // The values are moved only after prints_of has read them; moving first would take prints of
  // emptied lists.
  state->settings.replace(std::move(loaded.settings));
  state->library.replace(std::move(loaded.library));
  state->setlists.replace(std::move(loaded.setlists));
  state->downloads.replace(std::move(loaded.downloads));
  state->notices.replace(std::move(loaded.notices));
  return state;
}

namespace {

// The file is not the one this process last read or wrote (another process
// wrote it, or it could not be used at start-up): its content joins the
// member and becomes what this process knows of it. A file that cannot be used
// is renamed aside first, never overwritten.
template <class T, class Base>
Status take_in_their_changes(AppState& state, const std::filesystem::path& file, const FileKind<T, Base>& kind,
                             AppState::DiskView<Base>& view, Guarded<T>& member) {
  std::optional<FileStamp> stamp;
  std::string why_not;
  auto theirs = read_kind(file, kind, stamp, why_not);
  if (theirs) {
    // The merge runs under the member's guard on its current value; view.base is the last known
    // state, so only changes made since then on either side count.
    member.with([&](T& mine) { mine = kind.merge(view.base, mine, *theirs); });
    // The view now describes their file, which the caller's following write then replaces with the
    // merged value.
    view = {stamp, kind.base_of(*theirs)};
    return {};
  }
  // An empty reason means the file was missing when read, so there is nothing to merge or rename.
  if (why_not.empty()) return {};  // gone meanwhile
  // The unusable file is renamed before success is returned, so the caller's new write cannot
  // replace it.
  auto aside = set_aside_state_file(file);
  if (!aside) {
    // A failed rename stops the save, so the unusable file is left in place and not overwritten.
    return fail(std::string(kind.name) + " could not be read (" + why_not +
                ") and could not be renamed aside, so it was not overwritten: " + aside.error());
  }
  state.notices.with([&](std::vector<std::string>& notices) {
    notices.push_back(std::string(kind.name) + " could not be read (" + why_not + "); it was kept as " + aside.value() +
                      " in " + path_text(file.parent_path()) + " and written anew.");
  });
  return {};
}

template <class T, class Base>
Status save_member(AppState& state, std::mutex& writer, AppState::DiskView<Base>& view, Guarded<T>& member,
                   const FileKind<T, Base>& kind) {
  // The writer lock orders this process's saves of the file; the folder lock keeps other processes
  // from writing between the stamp check and the write.
  std::lock_guard write_lock(writer);
  FolderLock other_processes(state.config_dir);
  auto file = link_target(state.config_dir / kind.name);
  if (!file) return fail(file.error());
  struct stat st {};
  // No stamp but an entry on disk means a file this process never read successfully, such as one
  // unusable at start-up or created after a missing start.
  const bool unknown_entry = !view.stamp && ::lstat(file.value().c_str(), &st) == 0;
  // Otherwise a stamp that differs from the view means the file changed since this process last
  // read or wrote it.
  if (unknown_entry || stamp_of(file.value()) != view.stamp) {
    if (auto taken = take_in_their_changes(state, file.value(), kind, view, member); !taken) return taken;
  }
  // A copy is taken so the serialising and writing happen outside the member lock.
  const T copy = member.copy();
  auto written = replace_file(file.value(), json::pretty([&](json::Pretty& w) { kind.write(w, copy); }));
  if (!written) return written;
  // The stamp is read after the write so the next save sees this file as known; the base comes
  // from the copy that was written, not from the member, which may have changed since.
  view = {stamp_of(file.value()), kind.base_of(copy)};
  return {};
}

}  // namespace

// Each save passes the lock, view, member and kind that all belong to the same file.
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
