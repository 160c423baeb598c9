/*
 * VorbisEncoder resolves each encoder, codec and Ogg entry point it uses through dlsym into typed
 * function pointers. loaded() is true only when the library opened and every one of them resolved.
 * encode() builds one set of libvorbis and libogg state objects. It writes the three header
 * packets to pages of their own, then feeds PCM in blocks of up to 1024 frames, draining each
 * through analysis and bitrate management into Ogg pages, and ends with an end-of-input signal and
 * a final flush. wrap_mogg then puts a small header in front of those Ogg bytes that points to
 * where they start.
 */
#pragma once
// Encodes known PCM samples into a real Ogg Vorbis stream and wraps it as a
// plain MOGG, for tests, benchmarks and fuzz seeds. The product only decodes,
// so the encoder library (libvorbisenc, with libvorbis and libogg beneath it)
// is loaded at run time and the binaries need nothing more at link time; where
// it cannot be loaded, `loaded()` is false and its users skip.
#include <dlfcn.h>
#include <ogg/ogg.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace brevanta::test {

class VorbisEncoder {
 public:
  // RTLD_NOW resolves everything at once, so a missing dependency fails here rather than
  // mid-encode; RTLD_LOCAL keeps these symbols out of the global namespace.
  VorbisEncoder() : handle_(::dlopen("libvorbisenc.so.2", RTLD_NOW | RTLD_LOCAL)) {
    if (!handle_) return;
    // && stops at the first symbol that is not found, leaving the later pointers null and ok_
    // false.
    ok_ = bind(info_init_, "vorbis_info_init") && bind(info_clear_, "vorbis_info_clear") &&
          bind(encode_init_vbr_, "vorbis_encode_init_vbr") && bind(comment_init_, "vorbis_comment_init") &&
          bind(comment_clear_, "vorbis_comment_clear") && bind(analysis_init_, "vorbis_analysis_init") &&
          bind(block_init_, "vorbis_block_init") && bind(block_clear_, "vorbis_block_clear") &&
          bind(dsp_clear_, "vorbis_dsp_clear") && bind(headerout_, "vorbis_analysis_headerout") &&
          bind(analysis_buffer_, "vorbis_analysis_buffer") && bind(analysis_wrote_, "vorbis_analysis_wrote") &&
          bind(blockout_, "vorbis_analysis_blockout") && bind(analysis_, "vorbis_analysis") &&
          bind(addblock_, "vorbis_bitrate_addblock") && bind(flushpacket_, "vorbis_bitrate_flushpacket") &&
          bind(stream_init_, "ogg_stream_init") && bind(stream_clear_, "ogg_stream_clear") &&
          bind(packetin_, "ogg_stream_packetin") && bind(pageout_, "ogg_stream_pageout") &&
          bind(flush_, "ogg_stream_flush");
  }
  VorbisEncoder(const VorbisEncoder&) = delete;
  VorbisEncoder& operator=(const VorbisEncoder&) = delete;
  ~VorbisEncoder() {
    if (handle_) ::dlclose(handle_);
  }

  bool loaded() const { return ok_; }

  // `interleaved` holds frames of `channels` samples in -1 to 1. Nothing when
  // the library is missing or refuses the format.
  std::optional<std::string> encode(std::span<const float> interleaved, int channels, long rate,
                                    float quality = 0.4f) const {
    if (!ok_) return std::nullopt;
    vorbis_info vi;
    info_init_(&vi);
    // A nonzero result means the encoder refused this channel count, rate or quality; only vi has
    // been set up so far, so only it is cleared.
    if (encode_init_vbr_(&vi, channels, rate, quality) != 0) {
      info_clear_(&vi);
      return std::nullopt;
    }
    vorbis_comment vc;
    comment_init_(&vc);
    vorbis_dsp_state vd;
    analysis_init_(&vd, &vi);
    vorbis_block vb;
    block_init_(&vd, &vb);
    ogg_stream_state os;
    // Fixed serial number of the single logical stream.
    stream_init_(&os, 0x4d4f4747);

    std::string out;
    ogg_page page;
    // Appends the current page's header and then its body.
    const auto write_page = [&] {
      out.append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
      out.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
    };
    ogg_packet header, comments, codebooks;
    headerout_(&vd, &vc, &header, &comments, &codebooks);
    packetin_(&os, &header);
    packetin_(&os, &comments);
    packetin_(&os, &codebooks);
    while (flush_(&os, &page) != 0) write_page();

    // Takes every block the analyser has ready, encodes it, and passes the resulting packets
    // through bitrate management into the stream, writing each page as it fills.
    const auto drain = [&] {
      ogg_packet packet;
      while (blockout_(&vd, &vb) == 1) {
        // No packet is taken here; packets come out through addblock and flushpacket below.
        analysis_(&vb, nullptr);
        addblock_(&vb);
        while (flushpacket_(&vd, &packet) == 1) {
          packetin_(&os, &packet);
          while (pageout_(&os, &page) != 0) write_page();
        }
      }
    };
    const size_t width = static_cast<size_t>(channels);
    // A trailing partial frame is dropped; 5 floats in stereo make 2 frames.
    const size_t frames = interleaved.size() / width;
    for (size_t done = 0; done < frames;) {
      // 2500 frames go in as 1024, 1024 and 452.
      const size_t n = std::min<size_t>(1024, frames - done);
      float** buffer = analysis_buffer_(&vd, static_cast<int>(n));
      for (size_t f = 0; f < n; ++f)
        for (size_t c = 0; c < width; ++c) buffer[c][f] = interleaved[(done + f) * width + c];
      analysis_wrote_(&vd, static_cast<int>(n));
      drain();
      done += n;
    }
    // Writing zero frames marks the end of input, so the remaining blocks and the end of the
    // stream come out in the next drain.
    analysis_wrote_(&vd, 0);
    drain();
    while (flush_(&os, &page) != 0) write_page();

    // Cleared in the reverse order of setup.
    stream_clear_(&os);
    block_clear_(&vb);
    dsp_clear_(&vd);
    comment_clear_(&vc);
    info_clear_(&vi);
    // Plain Ogg; wrap_mogg adds the MOGG header.
    return out;
  }

 private:
  template <class F>
  bool bind(F*& target, const char* name) {
    void* symbol = ::dlsym(handle_, name);
    std::memcpy(&target, &symbol, sizeof symbol);
    return symbol != nullptr;
  }

  void* handle_ = nullptr;
  bool ok_ = false;
  decltype(::vorbis_info_init)* info_init_ = nullptr;
  decltype(::vorbis_info_clear)* info_clear_ = nullptr;
  decltype(::vorbis_encode_init_vbr)* encode_init_vbr_ = nullptr;
  decltype(::vorbis_comment_init)* comment_init_ = nullptr;
  decltype(::vorbis_comment_clear)* comment_clear_ = nullptr;
  decltype(::vorbis_analysis_init)* analysis_init_ = nullptr;
  decltype(::vorbis_block_init)* block_init_ = nullptr;
  decltype(::vorbis_block_clear)* block_clear_ = nullptr;
  decltype(::vorbis_dsp_clear)* dsp_clear_ = nullptr;
  decltype(::vorbis_analysis_headerout)* headerout_ = nullptr;
  decltype(::vorbis_analysis_buffer)* analysis_buffer_ = nullptr;
  decltype(::vorbis_analysis_wrote)* analysis_wrote_ = nullptr;
  decltype(::vorbis_analysis_blockout)* blockout_ = nullptr;
  decltype(::vorbis_analysis)* analysis_ = nullptr;
  decltype(::vorbis_bitrate_addblock)* addblock_ = nullptr;
  decltype(::vorbis_bitrate_flushpacket)* flushpacket_ = nullptr;
  decltype(::ogg_stream_init)* stream_init_ = nullptr;
  decltype(::ogg_stream_clear)* stream_clear_ = nullptr;
  decltype(::ogg_stream_packetin)* packetin_ = nullptr;
  decltype(::ogg_stream_pageout)* pageout_ = nullptr;
  decltype(::ogg_stream_flush)* flush_ = nullptr;
};

// A plain MOGG: layout byte 10, the stream's offset, a seek-table stand-in of
// `table_bytes` zero bytes, then the Ogg stream.
inline std::string wrap_mogg(std::string_view ogg, uint32_t table_bytes = 32) {
  // With the default 32-byte table, the Ogg data starts at offset 40.
  std::string out(8 + table_bytes, '\0');
  out[0] = 10;
  const uint32_t offset = 8 + table_bytes;
  // Stored little-endian in bytes 4 to 7; bytes 1 to 3 stay zero.
  for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<char>(offset >> (8 * i));
  out += ogg;
  return out;
}

}  // namespace brevanta::test
