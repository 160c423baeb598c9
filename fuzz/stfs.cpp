// STFS package reader over arbitrary bytes: open, list every entry, read every
// file. Checks that reads never exceed what the entry and its blocks allow.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/text_utf8.hpp"
#include "stfs/package.hpp"

using namespace brevanta::stfs;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto package = open_package(bytes);
  if (!package) return 0;
  const auto entries = list_files(*package);
  if (entries.size() > size / 64) __builtin_trap();
  for (const auto& entry : entries) {
    if (brevanta::utf8_repair(entry.name) != entry.name || entry.name.size() > 40 * 3) __builtin_trap();
    const auto file = read_file(*package, entry);
    if (file && (file->size() > entry.size || file->size() > uint64_t{entry.block_count} * kBlockSize))
      __builtin_trap();
  }
  (void)find_and_read_file(*package, entries, "songs.dta");
  (void)block_offset(*package, static_cast<uint32_t>(size));
  return 0;
}
