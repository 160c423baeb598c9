/*
 * Installs downloaded bytes as songs. install_download reads the kind from the data, writes or
 * unpacks into a fresh folder under the destination, and then reads the songs that landed. ZIP
 * data is unpacked from memory, while 7z and RAR data is first written out as a file and handed to
 * extract_archive. Every unpack attempt writes into a private staging folder, and only accept
 * moves a checked result into the target, so a failed attempt leaves the target empty and rmdir
 * can take it away. extract_into tries the in-process reader first and falls back to external
 * unpackers unless a cap or the placing step stopped it.
 */
#include "online/install.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "library/scan_one_path.hpp"
#include "library/scanner.hpp"
#include "online/destination.hpp"
#include "online/external_unpackers.hpp"
#include "online/install_names.hpp"
#include "online/staging.hpp"
#include "stfs/package_songs.hpp"

namespace brevanta {
namespace {

// Builds the error shown for a failed unpack. 7z errors get one prefix for every stage, while RAR
// errors get one prefix per stage, and any stage other than Open or Header is reported as extract.
std::string prefixed(DownloadKind kind, const UnpackError& e) {
  if (kind == DownloadKind::SevenZip) return "7z: " + e.text;
  switch (e.stage) {
    case UnpackStage::Open:
      return "rar open: " + e.text;
    case UnpackStage::Header:
      return "rar header: " + e.text;
    default:
      return "rar extract: " + e.text;
  }
}

// Staging folders go under the caller's root when one is given, else under default_staging_root().
std::filesystem::path staging_root(const ExtractOptions& options) {
  return options.staging_root.value_or(default_staging_root());
}

// What an attempt left in its private folder reaches the target only once
// checked.
Status accept(const std::filesystem::path& staged, const std::filesystem::path& target, const UnpackLimits& limits) {
  // Cleaning runs before moving, so what it rejects never reaches the target; a failure of either
  // step is returned unchanged.
  if (auto cleaned = clean_unpacked(staged); !cleaned) return cleaned;
  return move_into(staged, target, limits.keep_free_bytes);
}

// One in-process attempt in a private folder of its own: nothing when it
// worked, else the reader's error or a Place error (checking, moving).
template <typename Unpack>
std::optional<UnpackError> unpack_in_private(const std::filesystem::path& target, const ExtractOptions& options,
                                             const UnpackLimits& limits, Unpack unpack) {
  // A fresh staging folder is made for each attempt; if it cannot be made, that is reported as a
  // Write-stage error.
  auto folder = StagingFolder::make(staging_root(options));
  if (!folder) return UnpackError{UnpackStage::Write, folder.error()};
  // The reader's error keeps its stage, which extract_into uses to decide on fallbacks; a failed
  // check or move becomes a Place error instead.
  if (auto err = unpack(folder.value().path())) return err;
  if (auto moved = accept(folder.value().path(), target, limits); !moved)
    return UnpackError{UnpackStage::Place, moved.error()};
  return std::nullopt;
}

// Scans a single song file into a list; a file that does not read as a song gives an empty list,
// not an error.
std::vector<Song> one_path(const std::filesystem::path& path, const std::string& source) {
  auto song = scan_one_path(path, source);
  if (!song) return {};
  return {std::move(*song)};
}

// Used only to derive the default caps; a file that cannot be stat'ed counts as 0 bytes.
uint64_t file_size_of(const std::filesystem::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

Result<std::vector<Song>> install_zip(std::string_view data, const std::filesystem::path& wanted,
                                      const std::string& source, const ExtractOptions& options) {
  // The target is created first. On any later failure it is removed with rmdir, which only
  // succeeds while the folder is still empty, and private unpacking leaves it empty.
  auto target = create_free_folder(wanted);
  if (!target) return fail(target.error());
  // Caps are derived from the compressed size unless the caller supplies them.
  const UnpackLimits limits = options.limits.value_or(default_unpack_limits(data.size()));
  const auto err = unpack_in_private(target.value(), options, limits, [&](const std::filesystem::path& folder) {
    return unpack_archive_memory(data, ArchiveFormat::Zip, folder, limits);
  });
  if (err) {
    ::rmdir(target.value().c_str());
    // Only an Open failure means the data is no readable zip; every other stage keeps the reader's
    // or the placing step's text as it is.
    if (err->stage == UnpackStage::Open) return fail("Bad zip: " + err->text);
    return fail(err->text);
  }
  return scan_unpacked_folder(target.value(), source);
}

Result<std::vector<Song>> install_packed(std::string_view data, DownloadKind kind, const std::filesystem::path& wanted,
                                         const std::string& source, const ExtractOptions& options) {
  // The archive file is the wanted path plus .7z or .rar, e.g. dest/Pack becomes dest/Pack.rar,
  // beside the folder it unpacks into.
  std::filesystem::path archive_wanted = wanted;
  archive_wanted += kind == DownloadKind::SevenZip ? ".7z" : ".rar";
  auto archive = write_new_file(archive_wanted, data);
  if (!archive) return fail(archive.error());
  auto target = create_free_folder(wanted);
  if (!target) return fail(target.error());
  // create_free_folder already made the target, so the mkdir in extract_archive fails;
  // target_is_new still lets that folder be removed when extraction fails.
  ExtractOptions mine = options;
  mine.target_is_new = true;
  // The written archive file is unlinked only after a successful extraction.
  if (auto done = extract_archive(archive.value(), target.value(), kind, mine); !done) return fail(done.error());
  ::unlink(archive.value().c_str());
  return scan_unpacked_folder(target.value(), source);
}

// Every attempt, in-process or external, runs in its own private folder; the
// first that works is checked and moved into the target.
Status extract_into(const std::filesystem::path& archive, const std::filesystem::path& target, DownloadKind kind,
                    const ExtractOptions& options) {
  // Only 7z and RAR are handled; the format tells the in-process reader which decoder to use.
  if (kind != DownloadKind::SevenZip && kind != DownloadKind::Rar) return fail("unknown archive type");
  const ArchiveFormat format = kind == DownloadKind::SevenZip ? ArchiveFormat::SevenZip : ArchiveFormat::Rar;
  // Default caps come from the archive's size on disk.
  const UnpackLimits limits = options.limits.value_or(default_unpack_limits(file_size_of(archive)));

  const auto err = unpack_in_private(target, options, limits, [&](const std::filesystem::path& folder) {
    return unpack_archive_file(archive, format, folder, limits);
  });
  if (!err) return {};
  // A cap or a placing failure is returned as it is, with no external unpacker tried; other
  // in-process failures fall through to the external unpackers.
  if (err->stage == UnpackStage::Limit || err->stage == UnpackStage::Place) return fail(err->text);
  const char* path_env = std::getenv("PATH");
  // External unpackers are searched in the caller's path, else in $PATH, else in a fixed list of
  // standard bin folders when PATH is unset.
  const std::string search = options.unpacker_path.value_or(path_env ? path_env : "/usr/local/bin:/usr/bin:/bin");
  // Each external attempt is placed through the same accept, so checking and moving behave exactly
  // as they do for the in-process reader.
  auto external =
      run_external_unpackers(archive, staging_root(options), search, limits.keep_free_bytes,
                             [&](const std::filesystem::path& folder) { return accept(folder, target, limits); });
  // A result from the external unpackers is returned as it is; if they give none, the in-process
  // error is reported with its kind's prefix.
  if (external) return std::move(*external);
  return fail(prefixed(kind, *err));
}

}  // namespace

Status extract_archive(const std::filesystem::path& archive, const std::filesystem::path& target, DownloadKind kind,
                       const ExtractOptions& options) {
  // Errors from creating the parents are ignored here; a real problem shows up when mkdir or the
  // unpack fails.
  std::error_code ec;
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
  // The target counts as ours when this mkdir made it or the caller says it was made for this
  // archive; a target that already existed is never removed.
  const bool ours = ::mkdir(target.c_str(), 0777) == 0 || options.target_is_new;
  Status done = extract_into(archive, target, kind, options);
  // Only a folder left empty goes: nothing of a failed extraction stays.
  if (!done && ours) ::rmdir(target.c_str());
  return done;
}

std::vector<Song> scan_unpacked_folder(const std::filesystem::path& folder, const std::string& source) {
  // Every candidate below the folder is tagged with the download's source before reading; the
  // per-song callback does nothing.
  auto candidates = collect_candidates({folder.string()});
  for (auto& c : candidates) c.source = source;
  return read_candidates(candidates, [](size_t, const std::vector<Song>&) {});
}

Result<std::vector<Song>> install_download(std::string_view data, std::string_view file_name,
                                           const std::filesystem::path& destination, const std::string& source,
                                           const ExtractOptions& options) {
  // The folder name is the download name without its last extension, e.g. "My Pack.zip" gives "My
  // Pack"; the kind comes from the data, not from this name.
  const std::filesystem::path wanted = destination / download_folder_name(file_name);
  const DownloadKind kind = download_kind(data);
  switch (kind) {
    case DownloadKind::Zip:
      return install_zip(data, wanted, source, options);
    case DownloadKind::SevenZip:
    case DownloadKind::Rar:
      return install_packed(data, kind, wanted, source, options);
    // An .sng file is written loose as the wanted path plus .sng and scanned as one song.
    case DownloadKind::Sng: {
      std::filesystem::path sng = wanted;
      sng += ".sng";
      auto written = write_new_file(sng, data);
      if (!written) return fail(written.error());
      return one_path(written.value(), source);
    }
    // A package is written under the bare wanted name, with no extension, and its songs are read
    // from the package itself.
    case DownloadKind::Stfs: {
      auto written = write_new_file(wanted, data);
      if (!written) return fail(written.error());
      return read_package_songs(written.value(), source);
    }
    case DownloadKind::Plain: {
      // A loose song.ini or notes file would make the destination itself (a
      // library folder) a song, so a plain file gets a folder of its own.
      auto folder = create_free_folder(wanted);
      if (!folder) return fail(folder.error());
      auto written = write_new_file(folder.value() / download_file_name(file_name), data);
      if (!written) {
        ::rmdir(folder.value().c_str());
        return fail(written.error());
      }
      return scan_unpacked_folder(folder.value(), source);
    }
  }
  // Reached only for a kind value outside the enum; no songs result.
  return std::vector<Song>{};
}

}  // namespace brevanta
