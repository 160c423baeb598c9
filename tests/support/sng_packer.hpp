#pragma once
// Builds .sng container bytes in memory: header, metadata pairs, file index and
// masked member data, laid out the way the format describes. Header-only so the
// benchmarks can use it too.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brevanta::test {

struct SngPackMember {
  std::string name;
  std::string contents;  // plain; masked when packed
};

struct SngPack {
  std::array<uint8_t, 16> mask{};
  std::vector<std::pair<std::string, std::string>> metadata;  // in file order, duplicates allowed
  std::vector<SngPackMember> members;
};

inline void put_le(std::string& out, uint64_t v, unsigned width) {
  for (unsigned i = 0; i < width; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Overwrites `width` bytes at `at`, for tests that damage a packed file.
inline void patch_le(std::string& bytes, size_t at, uint64_t v, unsigned width) {
  for (unsigned i = 0; i < width; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The masking written plainly, independent of the reader's table.
inline std::string sng_mask_bytes(std::string_view plain, const std::array<uint8_t, 16>& mask) {
  std::string out(plain);
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<char>(static_cast<uint8_t>(out[i]) ^ static_cast<uint8_t>(i & 0xFF) ^ mask[i % 16]);
  return out;
}

// Offsets of the pieces of a packed file, for tests that cut or patch it.
struct SngLayout {
  size_t metadata_end = 0;            // first byte after the last pair
  size_t index_end = 0;               // first byte after the last file entry
  std::vector<size_t> entry_offsets;  // where each entry's name-length byte is
  std::vector<size_t> data_offsets;   // where each member's data starts
};

inline std::string pack_sng(const SngPack& pack, SngLayout* layout = nullptr) {
  std::string meta;
  for (const auto& [k, v] : pack.metadata) {
    put_le(meta, k.size(), 4);
    meta += k;
    put_le(meta, v.size(), 4);
    meta += v;
  }
  size_t entries_size = 0;
  for (const auto& m : pack.members) entries_size += 1 + m.name.size() + 16;

  std::string out = "SNGPKG";
  put_le(out, 1, 4);  // version
  out.append(reinterpret_cast<const char*>(pack.mask.data()), pack.mask.size());
  put_le(out, meta.size() + 8, 8);
  put_le(out, pack.metadata.size(), 8);
  out += meta;
  SngLayout l;
  l.metadata_end = out.size();
  put_le(out, 8 + entries_size, 8);
  put_le(out, pack.members.size(), 8);
  size_t data_offset = out.size() + entries_size + 8;  // after the entries and the data length field
  size_t data_size = 0;
  for (const auto& m : pack.members) {
    l.entry_offsets.push_back(out.size());
    l.data_offsets.push_back(data_offset);
    out.push_back(static_cast<char>(m.name.size()));
    out += m.name;
    put_le(out, m.contents.size(), 8);
    put_le(out, data_offset, 8);
    data_offset += m.contents.size();
    data_size += m.contents.size();
  }
  l.index_end = out.size();
  put_le(out, data_size, 8);
  for (const auto& m : pack.members) out += sng_mask_bytes(m.contents, pack.mask);
  if (layout) *layout = std::move(l);
  return out;
}

// A one-song .sng: `name` in its metadata, a chart and some audio.
inline std::string named_song_sng(const std::string& name, const std::string& chart = "[Song]",
                                  size_t audio_bytes = 300) {
  SngPack pack;
  pack.metadata = {{"name", name}};
  pack.members = {{"notes.chart", chart}, {"song.ogg", std::string(audio_bytes, 'o')}};
  return pack_sng(pack);
}

}  // namespace brevanta::test
