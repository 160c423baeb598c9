#pragma once
// Member files of a .sng container, unmasked, from bytes in memory or from a
// file on disk (only the index and the wanted member are read from disk).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "chart/input_file.hpp"
#include "sng/sng_index.hpp"
#include "sng/sng_unmask.hpp"

namespace brevanta {

// Members are found by name without regard to ASCII case; a member that lies
// beyond the end of the file cannot be extracted (nothing is given).
std::optional<std::string> extract_sng_member(std::string_view file, const SngIndex& index, std::string_view name);
std::optional<std::string> extract_sng_member(const InputFile& file, const SngIndex& index, std::string_view name);
std::optional<std::string> extract_sng_member_file(const std::filesystem::path& path, const SngIndex& index,
                                                   std::string_view name);

// Reads a prefix that grows until the index is complete. Nothing when the
// file cannot be read; a file that is no SNG container gives an empty index.
std::optional<SngIndex> read_sng_index(const InputFile& file);
std::optional<SngIndex> read_sng_index_file(const std::filesystem::path& path);

// Hands the unmasked bytes of `entry` to fn(std::string_view piece) in bounded
// pieces. False when the entry does not fit the file or a read fails.
template <class Fn>
bool read_sng_member_pieces(const InputFile& file, const SngIndex& index, const SngEntry& entry, Fn&& fn) {
  if (!sng_entry_fits(entry, file.size())) return false;
  const SngMaskTable table = sng_mask_table(index.mask);
  return file.read_pieces(entry.offset, entry.length, [&](std::span<char> piece, uint64_t position) {
    unmask_sng_in_place(piece, table, position);
    fn(std::string_view(piece.data(), piece.size()));
  });
}

}  // namespace brevanta
