// song.ini bytes: decoding, the metadata map and applying it to a Song.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/text_decode.hpp"
#include "song/metadata.hpp"

using namespace brevanta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const MetadataMap map = parse_metadata_map(decode_text(bytes));
  for (const auto& [key, value] : map) {
    if (key.empty() || lower_text(key) != key || trim_text(value) != value) __builtin_trap();
  }
  Song song;
  apply_metadata(map, song);
  // A second application of the same map has nothing left to fill.
  Song again = song;
  apply_metadata(map, again);
  if (!(again == song)) __builtin_trap();
  return 0;
}
