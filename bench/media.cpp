// Preview audio and album art.
// - Rendering the 35-second excerpt of a 10-channel 44.1 kHz MOGG, next to the
//   time the reference command-line decoder (oggdec, vorbis-tools) takes to
//   decode the same 35 seconds of the same stream. Goal: at most 1.25 times.
// - The whole get_preview_audio path for that MOGG inside a package on disk
//   (read, unpack, render, Base64), reported.
// - A 1024 x 1024 DXT5 texture: decoding alone, and decoding plus PNG
//   encoding, reported.
// The stream is encoded from synthetic multitrack audio at start-up.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "mogg/preview_audio.hpp"
#include "mogg/texture.hpp"
#include "mogg/vorbis_excerpt.hpp"
#include "support/mogg_vorbis_encoder.hpp"
#include "support/stfs_builder.hpp"
#include "support/texture_builder.hpp"

// posix_spawnp takes the environment explicitly; the child gets this process's own.
extern char** environ;

namespace fs = std::filesystem;
using namespace brevanta;

namespace {

// Ten channels at 44,100 Hz for 35 seconds: 1,543,500 frames, 15,435,000 samples.
constexpr int kChannels = 10;
constexpr long kRate = 44100;
constexpr int kSeconds = 35;

// Owns a fresh temporary folder and the files generated into it; copying is deleted so exactly one
// destructor removes the folder.
struct Corpus {
  fs::path dir;
  fs::path ogg_file;
  fs::path package_file;
  std::string mogg;
  std::string texture;

  Corpus(const Corpus&) = delete;
  Corpus& operator=(const Corpus&) = delete;
  Corpus() {
    std::string pattern = (fs::temp_directory_path() / "bench-media-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so pattern must be a writable buffer and
    // afterwards holds the created name.
    dir = ::mkdtemp(pattern.data());
  }
  ~Corpus() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(dir, ec);
  }
};

void write(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Ten tracks of a band: tones with vibrato and a little noise, each its own.
std::vector<float> multitrack() {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> noise(-0.02f, 0.02f);
  // Samples are interleaved: frame f of channel c sits at index f * kChannels + c.
  const size_t frames = static_cast<size_t>(kSeconds) * kRate;
  std::vector<float> out(frames * kChannels);
  for (size_t f = 0; f < frames; ++f) {
    const double t = static_cast<double>(f) / kRate;
    for (int c = 0; c < kChannels; ++c) {
      // Channel c plays 110 * (c + 1) Hz, from 110 Hz on channel 0 to 1,100 Hz on channel 9, bent
      // 1% up and down five times a second.
      const double hz = 110.0 * (c + 1) * (1 + 0.01 * std::sin(2 * std::numbers::pi * 5 * t));
      // Amplitude 0.15 plus at most 0.02 of noise keeps every sample within ±0.17.
      out[f * kChannels + static_cast<size_t>(c)] =
          static_cast<float>(0.15 * std::sin(2 * std::numbers::pi * hz * t)) + noise(rng);
    }
  }
  return out;
}

// A 1024 x 1024 DXT5 texture that looks like a picture: colours drift across
// the image, indices vary within blocks, alpha is opaque.
std::string dxt5_texture() {
  std::mt19937 rng(11);
  std::string blocks;
  // 256 x 256 blocks of 4 x 4 pixels cover 1024 x 1024; each block takes 16 bytes, 1,048,576 in
  // all.
  blocks.reserve(size_t{256} * 256 * 16);
  for (uint32_t by = 0; by < 256; ++by)
    for (uint32_t bx = 0; bx < 256; ++bx) {
      std::array<uint8_t, 16> indices{};
      for (auto& i : indices) i = static_cast<uint8_t>(rng() % 4);
      // Each argument stays inside its field: bx / 8 and by / 8 reach 31, by / 4 and 63 - bx / 4
      // span 0 to 63, and bx / 16 reaches 15.
      const uint16_t c0 = test::rgb565(bx / 8, by / 4, 31 - bx / 8), c1 = test::rgb565(by / 8, 63 - bx / 4, bx / 16);
      blocks += test::alpha_block(255, 255, test::all16(0)) + test::colour_block(c0, c1, indices);
    }
  return test::png_xbox(8, 1024, 1024, blocks);
}

std::unique_ptr<Corpus> make_corpus() {
  auto corpus = std::make_unique<Corpus>();
  const test::VorbisEncoder encoder;
  const auto ogg = encoder.encode(multitrack(), kChannels, kRate);
  // A failed encode returns null, which main reports before exiting with 1.
  if (!ogg) return nullptr;
  corpus->ogg_file = corpus->dir / "multitrack.ogg";
  // The plain Ogg stream stays on disk for oggdec; the same stream wrapped as a MOGG is what the
  // renderer and the package use.
  write(corpus->ogg_file, *ogg);
  corpus->mogg = test::wrap_mogg(*ogg, 2048);
  corpus->package_file = corpus->dir / "song_con";
  // The package holds a songs.dta naming songs/song/song and the MOGG beside it.
  write(corpus->package_file, fixtures::build_stfs({{.name = "songs.dta", .data = "(song (name \"songs/song/song\"))"},
                                                    {.name = "song.mogg", .data = corpus->mogg}}));
  corpus->texture = dxt5_texture();
  std::printf("MOGG: %d channels, %ld Hz, %d s, %zu bytes\n", kChannels, kRate, kSeconds, corpus->mogg.size());
  return corpus;
}

void baseline_oggdec(benchmark::State& state, const Corpus& corpus) {
  const std::string file = corpus.ogg_file.string();
  // posix_spawnp takes non-const char pointers, but the strings are only read; file must outlive
  // the loop because argv points into it.
  char* argv[] = {const_cast<char*>("oggdec"),
                  const_cast<char*>("-Q"),
                  const_cast<char*>("-R"),
                  const_cast<char*>("-o"),
                  const_cast<char*>("/dev/null"),
                  const_cast<char*>(file.c_str()),
                  nullptr};
  double child_cpu_ms = 0;
  for (auto _ : state) {
    pid_t pid = 0;
    // posix_spawnp searches PATH, so a missing oggdec skips this benchmark instead of ending the
    // run.
    if (posix_spawnp(&pid, "oggdec", nullptr, nullptr, argv, environ) != 0) {
      state.SkipWithError("oggdec could not be started");
      return;
    }
    int status = 0;
    // wait4 fills usage with the child's user and system time, which this process's own CPU timer
    // never sees.
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("oggdec failed");
      return;
    }
    // Converts a timeval to milliseconds: 1 s and 250,000 µs become 1,250 ms.
    const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + t.tv_usec / 1e3; };
    child_cpu_ms += ms(usage.ru_utime) + ms(usage.ru_stime);
  }
  // The decoder's CPU time is spent in the child, not in this process.
  state.counters["child_cpu_ms"] = benchmark::Counter(child_cpu_ms, benchmark::Counter::kAvgIterations);
}

void render_excerpt(benchmark::State& state, const Corpus& corpus) {
  for (auto _ : state) {
    const auto wav = render_mogg_excerpt_wav(corpus.mogg, 0);
    // The expected size is a 44-byte header plus four bytes per frame: 44 + 1,543,500 * 4 =
    // 6,174,044 bytes.
    if (!wav || wav->size() != 44 + size_t{kSeconds} * kRate * 4) {
      state.SkipWithError("excerpt missing or of the wrong length");
      return;
    }
    benchmark::DoNotOptimize(wav->data());
  }
}

void package_preview_command(benchmark::State& state, const Corpus& corpus) {
  for (auto _ : state) {
    // Times the whole path from the package file on disk; exactly one URL counts as success.
    const Preview preview = preview_audio(corpus.package_file, 0);
    if (preview.urls.size() != 1) {
      state.SkipWithError("no preview");
      return;
    }
    benchmark::DoNotOptimize(preview.urls[0].data());
  }
}

void texture_decode(benchmark::State& state, const Corpus& corpus) {
  for (auto _ : state) {
    const auto pixels = decode_texture(corpus.texture);
    if (!pixels) {
      state.SkipWithError("texture did not decode");
      return;
    }
    benchmark::DoNotOptimize(pixels->rgba.data());
  }
}

void texture_png(benchmark::State& state, const Corpus& corpus) {
  size_t size = 0;
  for (auto _ : state) {
    const auto png = texture_to_png(corpus.texture);
    if (!png) {
      state.SkipWithError("texture did not convert");
      return;
    }
    // Only the last iteration's size is kept, as every iteration converts the same texture.
    size = png->size();
    benchmark::DoNotOptimize(png->data());
  }
  state.counters["png_bytes"] = static_cast<double>(size);
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // With repetitions the median, reported after the single runs, wins.
    for (const auto& run : runs) {
      // Single runs and median aggregates are kept; means and deviations are skipped.
      if (run.run_type != Run::RT_Iteration && run.aggregate_name != "median") continue;
      const auto child = run.counters.find("child_cpu_ms");
      // For the baseline, the child's CPU time stands in for this process's, so the CPU ratio
      // compares the two decoders' own work.
      times_[run.run_name.function_name] = {
          run.GetAdjustedRealTime(), child != run.counters.end() ? child->second.value : run.GetAdjustedCPUTime()};
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    // A pair is skipped when either side did not run, for example under a benchmark filter.
    const auto report = [&](const char* ours, const char* base, const char* goal) {
      const auto a = times_.find(ours), b = times_.find(base);
      if (a == times_.end() || b == times_.end()) return;
      std::printf("%s / %s: real time %.3f, CPU time %.3f %s\n", ours, base, a->second.first / b->second.first,
                  a->second.second / b->second.second, goal);
    };
    report("render_mogg_excerpt_35s", "baseline_oggdec_35s", "(goal <= 1.25)");
    report("get_preview_audio_package_35s", "baseline_oggdec_35s", "(reported)");
    report("texture_dxt5_1024_to_png", "texture_dxt5_1024_decode", "(reported)");
  }

 private:
  std::map<std::string, std::pair<double, double>> times_;  // real, CPU (ms)
};

}  // namespace

int main(int argc, char** argv) {
  // The corpus is built once, before registration and flag parsing, and lives until main returns,
  // since every benchmark holds it by reference.
  const auto corpus = make_corpus();
  if (!corpus) {
    std::fprintf(stderr, "libvorbisenc could not be loaded; nothing to measure\n");
    return 1;
  }
  // Real time is measured because the baseline's work happens in a child process.
  benchmark::RegisterBenchmark("baseline_oggdec_35s", baseline_oggdec, std::cref(*corpus))
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("render_mogg_excerpt_35s", render_excerpt, std::cref(*corpus))
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("get_preview_audio_package_35s", package_preview_command, std::cref(*corpus))
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("texture_dxt5_1024_decode", texture_decode, std::cref(*corpus))
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("texture_dxt5_1024_to_png", texture_png, std::cref(*corpus))
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}
