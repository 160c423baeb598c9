#pragma once
// Archives made at test time: ZIP and 7z through libarchive's writers (any
// entry name or kind, hostile ones included), and 7z from the real 7-Zip
// program when it is installed.
#include <archive.h>
#include <archive_entry.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/files.hpp"

namespace brevanta::test {

struct ArchiveItem {
  enum class Kind { File, Folder, Symlink };
  std::string name;
  std::string data;  // file contents, or the link's target
  Kind kind = Kind::File;
};

inline ArchiveItem file_item(std::string name, std::string data) {
  return {std::move(name), std::move(data), ArchiveItem::Kind::File};
}
inline ArchiveItem folder_item(std::string name) { return {std::move(name), {}, ArchiveItem::Kind::Folder}; }
inline ArchiveItem symlink_item(std::string name, std::string target) {
  return {std::move(name), std::move(target), ArchiveItem::Kind::Symlink};
}

enum class ArchiveType { Zip, SevenZip };

inline std::string make_archive(ArchiveType type, const std::vector<ArchiveItem>& items) {
  std::string out;
  archive* a = archive_write_new();
  if (type == ArchiveType::Zip)
    archive_write_set_format_zip(a);
  else
    archive_write_set_format_7zip(a);
  archive_write_open(
      a, &out, nullptr,
      [](archive*, void* user, const void* buf, size_t n) -> la_ssize_t {
        static_cast<std::string*>(user)->append(static_cast<const char*>(buf), n);
        return static_cast<la_ssize_t>(n);
      },
      nullptr);
  for (const auto& item : items) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, item.name.c_str());
    archive_entry_set_perm(e, 0644);
    switch (item.kind) {
      case ArchiveItem::Kind::File:
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_size(e, static_cast<la_int64_t>(item.data.size()));
        break;
      case ArchiveItem::Kind::Folder:
        archive_entry_set_filetype(e, AE_IFDIR);
        archive_entry_set_perm(e, 0755);
        break;
      case ArchiveItem::Kind::Symlink:
        archive_entry_set_filetype(e, AE_IFLNK);
        archive_entry_set_symlink(e, item.data.c_str());
        break;
    }
    archive_write_header(a, e);
    if (item.kind == ArchiveItem::Kind::File) archive_write_data(a, item.data.data(), item.data.size());
    archive_entry_free(e);
  }
  archive_write_close(a);
  archive_write_free(a);
  return out;
}

// A ZIP of song folders as downloads carry them: `<name>/song.ini` naming the
// song and `<name>/notes.chart` (a chart text of its own gives a hash of its
// own), with a readme.txt beside the folders.
struct ZipSong {
  std::string name;
  std::string chart = "[Song]\n{\n}\n";
};

inline std::string song_folders_zip(const std::vector<ZipSong>& songs) {
  std::vector<ArchiveItem> items;
  for (const auto& song : songs) {
    items.push_back(file_item(song.name + "/song.ini", "[song]\nname = " + song.name + "\n"));
    items.push_back(file_item(song.name + "/notes.chart", song.chart));
  }
  items.push_back(file_item("readme.txt", "hello"));
  return make_archive(ArchiveType::Zip, items);
}

inline bool have_7zz() { return std::system("command -v 7zz >/dev/null 2>&1") == 0; }

// Packs the files below `folder` (all of it, relative names) with 7-Zip.
inline std::optional<std::string> make_7z_with_7zz(const std::filesystem::path& folder,
                                                   const std::filesystem::path& scratch) {
  const auto out = scratch / "made-by-7zz.7z";
  const std::string cmd = "cd '" + folder.string() + "' && 7zz a -t7z -bd -y '" + out.string() + "' . >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return std::nullopt;
  return slurp(out);
}

}  // namespace brevanta::test
