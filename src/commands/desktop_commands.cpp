#include "commands/desktop_commands.hpp"

#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <vector>

#include "core/files.hpp"
#include "core/spawn.hpp"
#include "library/state_files.hpp"

namespace brevanta {
namespace {

// Our own library and plug-in paths must not leak into the file manager or browser.
const std::vector<std::string> kChildEnvDrop = {
    "LD_LIBRARY_PATH",        "GTK_PATH",       "GDK_PIXBUF_MODULE_FILE", "GIO_MODULE_DIR", "GSETTINGS_SCHEMA_DIR",
    "GST_PLUGIN_SYSTEM_PATH", "GST_PLUGIN_PATH"};

constexpr const char* kContainerMarker = "/run/.containerenv";

Status trash(const std::filesystem::path& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  GError* error = nullptr;
  const bool ok = g_file_trash(file, nullptr, &error);
  g_object_unref(file);
  if (ok) return {};
  std::string text = "Could not delete: " + std::string(error ? error->message : "unknown error");
  if (error) g_error_free(error);
  return fail(std::move(text));
}

namespace fs = std::filesystem;

// Where a path sits on disk: its folder resolved, its last name kept (a link is
// trashed as a link). Nothing for a relative path or one naming no entry ("/").
std::optional<fs::path> on_disk(const std::string& text) {
  fs::path path = fs::path(text).lexically_normal();
  if (!path.is_absolute()) return std::nullopt;
  if (!path.has_filename()) path = path.parent_path();
  if (!path.has_filename() || path.filename() == "..") return std::nullopt;
  std::error_code ec;
  const fs::path folder = fs::canonical(path.parent_path(), ec);
  return (ec ? path.parent_path() : folder) / path.filename();
}

// Whether `inner` is `outer` or below it, component by component.
bool within(const fs::path& inner, const fs::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // a trailing separator
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

struct Root {
  fs::path path;
  bool library;
};

// Each configured folder as written and as resolved.
std::vector<Root> configured_roots(const Settings& settings) {
  std::vector<Root> roots;
  auto add = [&](const std::string& text, bool library) {
    if (text.empty()) return;
    const fs::path written = fs::path(text).lexically_normal();
    roots.push_back({written, library});
    std::error_code ec;
    if (auto resolved = fs::canonical(written, ec); !ec) roots.push_back({resolved, library});
  };
  for (const auto& p : settings.libraryPaths) add(p, true);
  if (settings.downloadPath) add(*settings.downloadPath, false);
  return roots;
}

// A song is something inside a library or the download folder, never one of
// those folders or a folder holding one: a stray song.ini in a library folder
// would otherwise make the whole library a song to delete. The answer is the
// path as checked, which is the one to trash.
Result<fs::path> trash_target(const std::string& text, const Settings& settings) {
  const auto target = on_disk(text);
  if (!target) return fail("Could not delete " + text + ": not a song in a library folder");
  const std::vector<Root> roots = configured_roots(settings);
  for (const Root& root : roots) {
    if (within(root.path, *target))
      return fail("Could not delete " + text +
                  (root.library ? ": it is a library folder or holds one" : ": it is the download folder or holds it"));
  }
  const bool inside = std::ranges::any_of(roots, [&](const Root& root) { return within(*target, root.path); });
  if (!inside) return fail("Could not delete " + text + ": it is outside the library and download folders");
  return *target;
}

// The state files are saved after the song is trashed; one that cannot be
// saved must stop the delete before anything is gone, or setlists would keep
// pointing at a song that no longer exists.
Status state_files_writable(const fs::path& config_dir) {
  for (const char* name : {kLibraryFile, kSetlistsFile, kDownloadsFile}) {
    fs::path file = config_dir / name;
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0) {
      if (!S_ISREG(st.st_mode)) return fail("Could not delete: " + file.string() + " is not a file");
      if (::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0)
        return fail("Could not delete: " + file.string() + " cannot be written: " + os_error_text(errno));
      std::error_code ec;
      if (auto resolved = fs::canonical(file, ec); !ec) file = resolved;
    }
    const fs::path folder = file.parent_path();
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
      return fail("Could not delete: the folder " + folder.string() + " cannot be written: " + os_error_text(errno));
  }
  return {};
}

}  // namespace

Status host_open(const std::string& target) {
  struct stat st {};
  if (::stat(kContainerMarker, &st) == 0) {
    if (spawn_detached({"distrobox-host-exec", "xdg-open", target}, kChildEnvDrop).ok()) return {};
  }
  return spawn_detached({"xdg-open", target}, kChildEnvDrop);
}

// Only an existing local file or folder: a URI, an option-like text or a
// missing path would be the opener's to interpret (a remote share, a script,
// its own options). The absolute path begins with '/', so it is never an option.
Answer open_song_path(CommandContext&, const Args& a) {
  auto path = a.text("path");
  if (!path) return fail(path.error());
  const std::filesystem::path given(path.value());
  if (!given.is_absolute()) return fail("Could not open " + path.value() + ": not a local file or folder");
  struct stat st {};
  if (::stat(given.c_str(), &st) != 0) return fail("Could not open " + path.value() + ": " + os_error_text(errno));
  std::filesystem::path target = given.lexically_normal();
  if (S_ISREG(st.st_mode)) {
    target = target.parent_path();
  } else if (!S_ISDIR(st.st_mode)) {
    return fail("Could not open " + path.value() + ": not a file or folder");
  }
  if (auto opened = host_open(target.string()); !opened) return fail(opened.error());
  return kNull;
}

Answer open_url(CommandContext&, const Args& a) {
  auto url = a.text("url");
  if (!url) return fail(url.error());
  const std::string& u = url.value();
  const bool web = (u.starts_with("http://") && u.size() >= 7) || (u.starts_with("https://") && u.size() >= 8);
  if (!web) return fail("Invalid URL");
  if (auto opened = host_open(u); !opened) return fail(opened.error());
  return kNull;
}

// Trash first; the library, the setlists and the registry follow, each saved
// even when nothing in it changed.
Answer delete_song(CommandContext& c, const Args& a) {
  auto arg = a.text("path");
  if (!arg) return fail(arg.error());
  const std::string& path = arg.value();
  const auto target = trash_target(path, c.state.settings.copy());
  if (!target) return fail(target.error());
  if (auto writable = state_files_writable(c.state.config_dir); !writable) return fail(writable.error());
  if (auto trashed = trash(target.value()); !trashed) return fail(trashed.error());

  c.state.library.with(
      [&](std::vector<Song>& songs) { std::erase_if(songs, [&](const Song& s) { return s.path == path; }); });
  if (auto saved = save_library(c.state); !saved) return fail(saved.error());

  c.state.setlists.with([&](std::vector<Setlist>& lists) {
    for (auto& l : lists) std::erase(l.songIds, path);
  });
  if (auto saved = save_setlists(c.state); !saved) return fail(saved.error());

  c.state.downloads.with([&](std::vector<DownloadRecord>& records) {
    std::erase_if(records, [&](const DownloadRecord& r) { return r.path == path; });
  });
  if (auto saved = save_downloads(c.state); !saved) return fail(saved.error());
  return kNull;
}

}  // namespace brevanta
