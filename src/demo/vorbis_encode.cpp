/*
 * Encodes float PCM into a complete Ogg Vorbis stream in memory, using libvorbis in VBR mode.
 * encode_vorbis sets up an Encoder and writes the three header packets onto pages of their own. It
 * then feeds the samples in chunks, and drain turns finished blocks into packets and packets into
 * pages appended to the output string. Encoder owns the libvorbis and libogg structures, so each
 * early return frees them.
 */
#include "demo/vorbis_encode.hpp"

#include <ogg/ogg.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace brevanta::demo {
namespace {

// The encoder's structures, cleared in reverse order of set-up whatever happens.
struct Encoder {
  vorbis_info info{};
  vorbis_comment comment{};
  vorbis_dsp_state dsp{};
  vorbis_block block{};
  ogg_stream_state stream{};
  // Set only once dsp, block and stream are initialised; before that the destructor must clear
  // just comment and info.
  bool analysing = false;

  Encoder() {
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
  }
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;
  ~Encoder() {
    if (analysing) {
      ogg_stream_clear(&stream);
      vorbis_block_clear(&block);
      vorbis_dsp_clear(&dsp);
    }
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
  }
};

void append_page(std::string& out, const ogg_page& page) {
  out.append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
  out.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
}

// Moves every finished block through the encoder into pages.
void drain(Encoder& e, std::string& out) {
  ogg_packet packet;
  ogg_page page;
  // Bitrate management may hold packets back, so after each analysed block packets are pulled
  // until none is ready.
  while (vorbis_analysis_blockout(&e.dsp, &e.block) == 1) {
    vorbis_analysis(&e.block, nullptr);
    vorbis_bitrate_addblock(&e.block);
    while (vorbis_bitrate_flushpacket(&e.dsp, &packet) == 1) {
      ogg_stream_packetin(&e.stream, &packet);
      while (ogg_stream_pageout(&e.stream, &page) != 0) append_page(out, page);
    }
  }
}

}  // namespace

Result<std::string> encode_vorbis(std::span<const float> interleaved, int channels, long rate, float quality) {
  if (channels < 1) return fail("no audio channels");
  Encoder e;
  if (vorbis_encode_init_vbr(&e.info, channels, rate, quality) != 0)
    return fail("the Vorbis encoder refused the format");
  vorbis_comment_add_tag(&e.comment, "ENCODER", "brevanta demo");
  if (vorbis_analysis_init(&e.dsp, &e.info) != 0) return fail("the Vorbis encoder could not start");
  vorbis_block_init(&e.dsp, &e.block);
  // A fixed serial number; only one logical stream is written.
  ogg_stream_init(&e.stream, 0x44454d4f);
  e.analysing = true;

  std::string out;
  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&e.dsp, &e.comment, &header, &comments, &codebooks);
  ogg_stream_packetin(&e.stream, &header);
  ogg_stream_packetin(&e.stream, &comments);
  ogg_stream_packetin(&e.stream, &codebooks);
  // Flushing, rather than pageout, forces the headers onto pages of their own before any audio
  // page.
  ogg_page page;
  while (ogg_stream_flush(&e.stream, &page) != 0) append_page(out, page);

  const size_t width = static_cast<size_t>(channels);
  // Integer division drops a trailing partial frame: 2 channels and 10001 floats give 5000 frames,
  // sent as chunks of 4096 and 904.
  const size_t frames = interleaved.size() / width;
  constexpr size_t kChunk = 4096;
  for (size_t done = 0; done < frames;) {
    const size_t n = std::min(kChunk, frames - done);
    float** buffer = vorbis_analysis_buffer(&e.dsp, static_cast<int>(n));
    // The analysis buffer holds one array per channel, so the interleaved frames are split up by
    // channel.
    for (size_t f = 0; f < n; ++f)
      for (size_t c = 0; c < width; ++c) buffer[c][f] = interleaved[(done + f) * width + c];
    vorbis_analysis_wrote(&e.dsp, static_cast<int>(n));
    drain(e, out);
    done += n;
  }
  // Writing zero frames marks the end of input, so the last drain gets the final blocks and the
  // closing flush emits the last partial page.
  vorbis_analysis_wrote(&e.dsp, 0);
  drain(e, out);
  while (ogg_stream_flush(&e.stream, &page) != 0) append_page(out, page);
  return out;
}

}  // namespace brevanta::demo
