#include "setlists/pack_install.hpp"

#include <unistd.h>

#include <algorithm>

#include "online/destination.hpp"
#include "online/file_kind.hpp"
#include "setlists/pack_links.hpp"

namespace brevanta {
namespace {

namespace fs = std::filesystem;

void keep_first(std::optional<std::string>& note, std::string text) {
  if (!note) note = std::move(text);
}

// The archive is written beside the user's files only to be unpacked and
// deleted, so it takes a free name: a file that was already there (the
// user's own, or one left by an earlier failed attempt) is never replaced,
// and so never deleted either.
Result<std::vector<Song>> install_packed(const PackFile& file, DownloadKind kind, const fs::path& dest,
                                         const std::string& source, const ExtractOptions& options,
                                         std::optional<std::string>& note) {
  const std::string kind_text = kind == DownloadKind::SevenZip ? "7z" : "rar";
  const std::string base = pack_file_name(file.label);
  auto archive = write_new_file(dest / (base + "." + kind_text), file.bytes);
  if (!archive) return fail(archive.error());

  auto target = create_free_folder(dest / base);
  Status extracted = target ? Status{} : Status{fail(target.error())};
  if (target) {
    ExtractOptions mine = options;
    mine.target_is_new = true;
    extracted = extract_archive(archive.value(), target.value(), kind, mine);
  }
  if (!extracted) {
    // Nothing unpacked: drop the folder made for it (rmdir refuses a non-empty one).
    if (target) ::rmdir(target.value().c_str());
    keep_first(note, "Saved " + kind_text + " archive (could not extract it: " + extracted.error() + ").");
    return std::vector<Song>{};
  }
  ::unlink(archive.value().c_str());
  auto songs = scan_unpacked_folder(target.value(), source);
  if (songs.empty()) keep_first(note, "Unpacked the " + kind_text + " pack but found no songs in it.");
  return songs;
}

}  // namespace

Result<PackInstall> install_pack_files(std::span<const PackFile> files, const fs::path& dest, const std::string& source,
                                       const ProgressReporter& progress, const ExtractOptions& options) {
  if (std::any_of(files.begin(), files.end(), [](const PackFile& f) { return has_archive_signature(f.bytes); })) {
    progress.send(1, 1, true, true);
  }
  PackInstall result;
  for (const PackFile& file : files) {
    if (file.bytes.empty() || looks_like_html(file.bytes)) continue;
    const DownloadKind kind = download_kind(file.bytes);
    auto songs = kind == DownloadKind::SevenZip || kind == DownloadKind::Rar
                     ? install_packed(file, kind, dest, source, options, result.note)
                     : install_download(file.bytes, file.label, dest, source, options);
    if (!songs) return fail(songs.error());
    for (auto& song : songs.value()) result.songs.push_back(std::move(song));
  }
  return result;
}

}  // namespace brevanta
