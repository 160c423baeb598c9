// DTA parsing and value reading over arbitrary text, as songs.dta reaches it
// after text decoding.
#include "stfs/dta.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/text_decode.hpp"
#include "core/text_utf8.hpp"
#include "stfs/dta_values.hpp"

using namespace brevanta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const dta::Tree tree = dta::parse(decode_text(std::string_view(reinterpret_cast<const char*>(data), size)));
  // Nodes may not outnumber text characters, and elements may not outnumber nodes.
  if (tree.nodes.size() > tree.text.size() || tree.elements.size() > tree.nodes.size()) __builtin_trap();
  for (const std::size_t index : tree.top) {
    const dta::Node& entry = tree.at(index);
    if (!entry.is_list) continue;
    // Every key goes through every value reader, whether or not its text is numeric.
    for (const auto key : {"name", "genre", "song_length", "vocal_parts", "rank"}) {
      const auto value = dta::text_value(tree, entry, key);
      if (!value) continue;
      const std::string genre = dta::reshape_genre(*value);
      // reshape_genre must always yield valid UTF-8, so repairing it changes nothing.
      if (utf8_repair(genre) != genre) __builtin_trap();
      (void)dta::read_unsigned(dta::trim(*value));
      if (const auto rank = dta::read_signed(*value)) {
        const auto tier = dta::rank_tier("guitar", *rank);
        // Any tier given for a signed rank must lie in 1 to 6.
        if (tier && (tier->tier < 1 || tier->tier > 6)) __builtin_trap();
      }
    }
  }
  return 0;
}
