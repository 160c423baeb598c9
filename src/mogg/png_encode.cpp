#include "mogg/png_encode.hpp"

#include <spng.h>

#include <cstdlib>
#include <memory>

namespace brevanta {
namespace {

struct ContextFree {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
struct BufferFree {
  void operator()(void* p) const { std::free(p); }
};

}  // namespace

std::optional<std::string> encode_png_rgba(std::span<const uint8_t> rgba, uint32_t width, uint32_t height) {
  if (rgba.size() != uint64_t{width} * height * 4) return std::nullopt;
  const std::unique_ptr<spng_ctx, ContextFree> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx || spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1) != 0) return std::nullopt;
  // Decoded DXT art has at most four colours per 4 x 4 block, which plain LZ
  // matching catches well: unfiltered rows at a fast level come out smaller and
  // several times faster than the adaptive filters at the default level, and
  // this runs while the window waits.
  if (spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_NONE) != 0 ||
      spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, 2) != 0)
    return std::nullopt;
  spng_ihdr ihdr{};
  ihdr.width = width;
  ihdr.height = height;
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  if (spng_set_ihdr(ctx.get(), &ihdr) != 0) return std::nullopt;
  if (spng_encode_image(ctx.get(), rgba.data(), rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) != 0)
    return std::nullopt;
  size_t size = 0;
  int error = 0;
  const std::unique_ptr<void, BufferFree> png(spng_get_png_buffer(ctx.get(), &size, &error));
  if (!png || error != 0) return std::nullopt;
  return std::string(static_cast<const char*>(png.get()), size);
}

}  // namespace brevanta
