#pragma once
// The .setlistx bundle: a deflate ZIP holding a copy of every song (folders as
// inner ZIPs, song files as they are) and the manifest setlist.json last.
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "song/download_record.hpp"
#include "song/song.hpp"

namespace brevanta {

struct BundleSong {
  size_t position = 0;  // index in the setlist's songIds, gaps included
  Song song;
  std::optional<DownloadRecord> record;  // where the song was downloaded from
};

// The member name's extension for a song file, from its first bytes.
std::string_view song_file_extension(std::string_view first_bytes);

// The manifest's file name of a song: its path's last component, or "song".
std::string last_path_component(std::string_view path);

// Writes the bundle to a temporary file beside `dest` and renames it into
// place only when complete, so a failure never leaves half a bundle there.
// Songs are read in parallel (folders packed into inner ZIPs) and written in
// setlist order.
Status write_setlist_bundle(const std::filesystem::path& dest, std::string_view setlist_name,
                            std::span<const BundleSong> songs);

}  // namespace brevanta
