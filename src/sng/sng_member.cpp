/*
 * Pulls named members out of an SNG container, either from bytes in memory or through an
 * InputFile, and reads the index of a file on disk. Extraction looks the name up in the index,
 * checks that the entry lies inside the file, copies its bytes and unmasks them from member
 * position 0. read_sng_index reads a prefix, asks read_sng_index_prefix how much more it needs,
 * and extends the same buffer until the index is complete.
 */
#include "sng/sng_member.hpp"

#include <algorithm>

namespace brevanta {
namespace {

// Most indexes fit in the first read; larger ones double it.
constexpr uint64_t kFirstIndexRead = 64 * 1024;

}  // namespace

std::optional<std::string> extract_sng_member(std::string_view file, const SngIndex& index, std::string_view name) {
  const SngEntry* entry = find_sng_entry(index, name);
  // The bounds check comes before substr, so the copy never reaches past the end of the bytes.
  if (!entry || !sng_entry_fits(*entry, file.size())) return std::nullopt;
  std::string out(file.substr(static_cast<size_t>(entry->offset), static_cast<size_t>(entry->length)));
  unmask_sng_in_place(out, sng_mask_table(index.mask), 0);
  return out;
}

std::optional<std::string> extract_sng_member(const InputFile& file, const SngIndex& index, std::string_view name) {
  const SngEntry* entry = find_sng_entry(index, name);
  // The size check comes first, so the buffer below is bounded by the real file.
  if (!entry || !sng_entry_fits(*entry, file.size())) return std::nullopt;
  std::string out(static_cast<size_t>(entry->length), '\0');
  // A failed read gives nothing rather than a partly filled member.
  if (!file.read_at(entry->offset, out)) return std::nullopt;
  unmask_sng_in_place(out, sng_mask_table(index.mask), 0);
  return out;
}

std::optional<std::string> extract_sng_member_file(const std::filesystem::path& path, const SngIndex& index,
                                                   std::string_view name) {
  const auto file = InputFile::open(path);
  if (!file) return std::nullopt;
  return extract_sng_member(*file, index, name);
}

std::optional<SngIndex> read_sng_index(const InputFile& file) {
  std::string head;
  // A file shorter than the first read size is read whole in one go.
  uint64_t want = std::min(file.size(), kFirstIndexRead);
  for (;;) {
    const size_t have = head.size();
    head.resize(static_cast<size_t>(want));
    // Only the bytes not yet held are read, appended after the existing prefix.
    if (!file.read_at(have, std::span<char>(head).subspan(have))) return std::nullopt;
    // The whole prefix is parsed again from the header each round.
    SngIndexRead read = read_sng_index_prefix(head, file.size());
    if (read.bytes_needed == 0) return std::move(read.index);
    // The next length is the larger of what was asked for and double the current read, capped at
    // the file size; e.g. after 65536 bytes, a request for 70000 reads up to 131072. Once the
    // whole file is held nothing more can be needed, so the loop ends.
    want = std::min(file.size(), std::max(read.bytes_needed, want * 2));
  }
}

std::optional<SngIndex> read_sng_index_file(const std::filesystem::path& path) {
  const auto file = InputFile::open(path);
  if (!file) return std::nullopt;
  return read_sng_index(*file);
}

}  // namespace brevanta
