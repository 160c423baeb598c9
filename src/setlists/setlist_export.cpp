/*
 * Looks up a setlist by id, gathers the library songs its ids point to and writes them in the
 * chosen format. Clone Hero and YARG outputs replace the destination with text built from the
 * songs alone. The bundle format also attaches each song's download record and hands the rest to
 * the bundle writer.
 */
#include "setlists/setlist_export.hpp"

#include <unordered_map>

#include "core/files.hpp"
#include "setlists/export_formats.hpp"
#include "setlists/setlist_bundle.hpp"

namespace brevanta {
namespace {

// The setlist's songs found in the library, with their positions; ids that
// match no song are skipped (their positions stay unused).
std::vector<BundleSong> find_songs(AppState& state, const std::vector<std::string>& ids) {
  return state.library.with([&](const std::vector<Song>& library) {
    std::unordered_map<std::string_view, const Song*> by_id;
    by_id.reserve(library.size());
    // try_emplace keeps the first song for a repeated id; by_id holds only views and pointers into
    // library, while each result entry gets its own copy of the song.
    for (const auto& song : library) by_id.try_emplace(song.id, &song);
    std::vector<BundleSong> found;
    for (size_t i = 0; i < ids.size(); ++i) {
      // A setlist that lists the same id twice gets two entries, each with its own position.
      if (auto it = by_id.find(ids[i]); it != by_id.end()) found.push_back({i, *it->second, std::nullopt});
    }
    return found;
  });
}

// Each song's first download record with a link.
void attach_records(AppState& state, std::vector<BundleSong>& songs) {
  state.downloads.with([&](const std::vector<DownloadRecord>& records) {
    for (auto& s : songs) {
      for (const auto& r : records) {
        // Records are matched by path and the first with a non-empty link wins, so every song
        // costs a scan of the whole record list.
        if (r.path == s.song.path && !r.url.empty()) {
          s.record = r;
          break;
        }
      }
    }
  });
}

std::vector<Song> plain_songs(std::vector<BundleSong>& found) {
  std::vector<Song> songs;
  songs.reserve(found.size());
  // The songs are moved out, leaving found unusable; only the text formats call this.
  for (auto& s : found) songs.push_back(std::move(s.song));
  return songs;
}

Status write_whole(const std::filesystem::path& dest, std::string_view bytes) {
  if (auto written = replace_file(dest, bytes); !written) return fail("Cannot write file: " + written.error());
  return {};
}

}  // namespace

ExportFormat export_format(std::string_view format) {
  if (format == "setlist") return ExportFormat::CloneHero;
  if (format == "yarg") return ExportFormat::Yarg;
  // Any text other than "setlist" or "yarg", the empty string included, selects the bundle.
  return ExportFormat::Bundle;
}

Status export_setlist(AppState& state, std::string_view setlist_id, const std::filesystem::path& dest,
                      ExportFormat format) {
  auto setlist = state.setlists.with([&](const std::vector<Setlist>& list) -> std::optional<Setlist> {
    for (const auto& s : list) {
      if (s.id == setlist_id) return s;
    }
    return std::nullopt;
  });
  if (!setlist) return fail("Setlist not found");

  auto found = find_songs(state, setlist->songIds);
  switch (format) {
    case ExportFormat::CloneHero:
      return write_whole(dest, clone_hero_setlist(plain_songs(found)));
    case ExportFormat::Yarg:
      return write_whole(dest, yarg_playlist(setlist->name, random_uuid(), plain_songs(found)));
    case ExportFormat::Bundle:
      // Download records are looked up only for the bundle, whose manifest is the only output that
      // uses them.
      attach_records(state, found);
      return write_setlist_bundle(dest, setlist->name, found);
  }
  return fail("Unknown export format");
}

}  // namespace brevanta
