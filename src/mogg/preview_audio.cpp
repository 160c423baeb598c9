/*
 * Builds a song's preview according to what its path is: the audio files of a folder, the audio
 * members of a .sng file, or a WAV excerpt rendered from the first .mogg in a package. The folder
 * and .sng paths pick files by name with pick_preview_files and record each size. They then hand a
 * reader to capped_preview_urls, which reads only what fits under the size cap, in parallel. Every
 * failure gives an empty Preview rather than an error.
 */
#include "mogg/preview_audio.hpp"

#include <dirent.h>

#include <memory>
#include <vector>

#include "chart/input_file.hpp"
#include "mogg/data_url.hpp"
#include "mogg/sng_path.hpp"
#include "mogg/vorbis_excerpt.hpp"
#include "sng/sng_member.hpp"
#include "song/metadata.hpp"
#include "stfs/package.hpp"

namespace brevanta {
namespace {

namespace fs = std::filesystem;

// The unique_ptr deleter closes the directory on every return path out of folder_preview.
struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};
using Dir = std::unique_ptr<DIR, DirCloser>;

// Names come in readdir's order, unsorted, and pick_preview_files keeps that order, so the URL
// order follows the directory listing.
std::vector<std::string> entry_names(DIR* dir) {
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  return names;
}

bool has_package_magic(const InputFile& file) {
  const auto head = file.read_head(4);
  return head && (*head == "CON " || *head == "LIVE" || *head == "PIRS");
}

}  // namespace

Preview folder_preview(const fs::path& folder, uint64_t start_ms) {
  const Dir dir(::opendir(folder.c_str()));
  if (!dir) return {};
  const std::vector<std::string> names = entry_names(dir.get());
  // Regular files only (a FIFO is refused without blocking). Files are opened
  // once for their size and again when read, so a folder of many names never
  // holds many descriptors; a file that shrank in between fails its read.
  std::vector<fs::path> paths;
  std::vector<PreviewSource> sources;
  for (const size_t i : pick_preview_files(names)) {
    paths.push_back(folder / names[i]);
    const auto file = InputFile::open(paths.back());
    // A file that fails to open gets size 0, and capped_preview_urls drops it without reading.
    sources.push_back({lower_extension(names[i]), file ? file->size() : 0});
  }
  auto urls = capped_preview_urls(sources, [&](size_t i) -> std::optional<std::string> {
    const auto file = InputFile::open(paths[i]);
    // The buffer is sized to the recorded size, so only that many bytes are asked for, however
    // large the file is now.
    std::string bytes(static_cast<size_t>(sources[i].size), '\0');
    if (!file || !file->read_at(0, bytes)) return std::nullopt;
    return bytes;
  });
  return {std::move(urls), start_ms};
}

Preview sng_preview(const fs::path& path, uint64_t start_ms) {
  const auto file = InputFile::open(path);
  if (!file) return {};
  const auto index = read_sng_index(*file);
  if (!index) return {};
  std::vector<std::string> names;
  // Names are collected in index order so the picked indices also index entries.
  for (const SngEntry& entry : index->entries) names.push_back(entry.name);
  std::vector<const SngEntry*> picked;
  std::vector<PreviewSource> sources;
  for (const size_t i : pick_preview_files(names)) {
    const SngEntry& entry = index->entries[i];
    // These pointers into index->entries stay valid because the index is not changed before the
    // reader lambda runs.
    picked.push_back(&entry);
    // A member outside the file cannot be read: size 0 leaves it out.
    sources.push_back({lower_extension(entry.name), sng_entry_fits(entry, file->size()) ? entry.length : 0});
  }
  auto urls = capped_preview_urls(sources, [&](size_t i) -> std::optional<std::string> {
    std::string bytes;
    bytes.reserve(static_cast<size_t>(sources[i].size));
    // The member's pieces are appended in order; capped_preview_urls then drops the result unless
    // its length equals entry.length.
    if (!read_sng_member_pieces(*file, *index, *picked[i], [&](std::string_view piece) { bytes += piece; }))
      return std::nullopt;
    return bytes;
  });
  return {std::move(urls), start_ms};
}

Preview package_preview(std::string_view package_bytes, uint64_t start_ms) {
  const auto package = stfs::open_package(package_bytes);
  if (!package) return {};
  for (const stfs::PackageEntry& entry : stfs::list_files(*package)) {
    // Only the first .mogg in listing order is tried: if it cannot be read or rendered, the
    // preview is empty rather than falling back to another one.
    if (entry.directory || !lower_text(entry.name).ends_with(".mogg")) continue;
    const auto mogg = stfs::read_file(*package, entry);
    if (!mogg) return {};
    auto wav = render_mogg_excerpt_wav(*mogg, start_ms);
    if (!wav) return {};
    // The offset is 0 because the excerpt itself already begins at start_ms.
    return {{data_url("audio/wav", *wav)}, 0};
  }
  return {};
}

Preview preview_audio(const fs::path& path, uint64_t start_ms) {
  std::error_code ec;
  // The error_code form makes a path that cannot be examined count as not a folder instead of
  // throwing.
  if (fs::is_directory(path, ec)) return folder_preview(path, start_ms);
  if (is_sng_path(path)) return sng_preview(path, start_ms);
  // Only packages are read whole; anything else is refused by its first bytes.
  const auto file = InputFile::open(path);
  if (!file || !has_package_magic(*file)) return {};
  // The whole package is read into memory, all size() bytes of it.
  const auto bytes = file->read_head(file->size());
  if (!bytes) return {};
  return package_preview(*bytes, start_ms);
}

}  // namespace brevanta
