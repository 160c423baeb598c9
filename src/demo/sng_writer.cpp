#include "demo/sng_writer.hpp"

#include "sng/sng_unmask.hpp"

namespace brevanta::demo {
namespace {

void put_le(std::string& out, uint64_t v, unsigned width) {
  for (unsigned i = 0; i < width; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

std::string write_sng(const std::vector<std::pair<std::string, std::string>>& metadata,
                      const std::vector<SngFile>& files, const SngMask& mask) {
  std::string pairs;
  for (const auto& [key, value] : metadata) {
    put_le(pairs, key.size(), 4);
    pairs += key;
    put_le(pairs, value.size(), 4);
    pairs += value;
  }
  size_t entries_size = 0;
  for (const SngFile& f : files) entries_size += 1 + f.name.size() + 16;

  std::string out = "SNGPKG";
  put_le(out, 1, 4);  // version
  out.append(reinterpret_cast<const char*>(mask.data()), mask.size());
  put_le(out, pairs.size() + 8, 8);  // the section's length counts its count field
  put_le(out, metadata.size(), 8);
  out += pairs;
  put_le(out, entries_size + 8, 8);
  put_le(out, files.size(), 8);
  // Member data follows the index and the data section's length field.
  uint64_t offset = out.size() + entries_size + 8;
  uint64_t data_size = 0;
  for (const SngFile& f : files) {
    out.push_back(static_cast<char>(f.name.size()));
    out += f.name;
    put_le(out, f.data.size(), 8);
    put_le(out, offset, 8);
    offset += f.data.size();
    data_size += f.data.size();
  }
  put_le(out, data_size, 8);
  // The mask is an XOR, so masking is the same operation as unmasking.
  for (const SngFile& f : files) out += unmask_sng(f.data, mask);
  return out;
}

}  // namespace brevanta::demo
