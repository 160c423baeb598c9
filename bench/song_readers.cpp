// Song folder and .sng readers against the floor they cannot beat: reading
// and hashing (MD5 + SHA-1) the same chart bytes. Both sides run in the same
// process on the same generated files; the ratios are printed at the end.
//
//   bench_song_readers [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "chart/input_file.hpp"
#include "chart/song_folder.hpp"
#include "core/digest.hpp"
#include "core/files.hpp"
#include "sng/sng_song.hpp"
#include "support/files.hpp"
#include "support/sng_packer.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using namespace brevanta;

namespace {

// Each side reads 2,000 songs per iteration.
constexpr int kSongs = 2000;

// Where the chart's bytes lie inside one .sng file, so the baseline reads exactly those bytes.
struct SngChart {
  fs::path path;
  uint64_t offset = 0, length = 0;
};

// 2,000 song folders and 2,000 .sng files with the same charts (16 to 160 KiB).
struct Corpus {
  // folders[i] and sngs[i] hold the same chart i.
  test::TempDir dir;
  std::vector<fs::path> folders;
  std::vector<SngChart> sngs;
};

std::string make_chart(std::mt19937& rng, int i) {
  std::string chart = "[Song]\r\n{\r\n  Name = \"Song " + std::to_string(i) +
                      "\"\r\n  Artist = \"Artist\"\r\n  Resolution = 192\r\n  Player2 = bass\r\n}\r\n"
                      "[SyncTrack]\r\n{\r\n  0 = TS 4\r\n  0 = B 120000\r\n}\r\n[ExpertSingle]\r\n{\r\n";
  // The target size is drawn between 16,384 and 163,840 bytes; lines are added until it is
  // reached, so a chart runs slightly over before the closing brace.
  const size_t size = std::uniform_int_distribution<size_t>(16 << 10, 160 << 10)(rng);
  // Ticks rise by 48 per line and frets are random from 0 to 4.
  for (unsigned tick = 0; chart.size() < size; tick += 48)
    chart += "  " + std::to_string(tick) + " = N " + std::to_string(rng() % 5) + " 0\r\n";
  return chart + "}\r\n";
}

std::string make_ini(int i) {
  return "[song]\r\nname = Song " + std::to_string(i) +
         "\r\nartist = Artist\r\nalbum = Album\r\ngenre = Rock\r\nyear = 2001\r\ncharter = Someone\r\n"
         "song_length = 215000\r\npreview_start_time = 30000\r\ndiff_guitar = 4\r\ndiff_bass = 3\r\n"
         "diff_drums = -1\r\ndiff_keys = -1\r\ndiff_vocals = 2\r\nicon = custom\r\n";
}

void generate(Corpus& c) {
  // One seeded generator feeds charts and masks in turn, so chart i comes out the same whenever
  // the generation order is unchanged.
  std::mt19937 rng(12345);
  // Audio and art are constant filler of 2,048 and 4,096 bytes, the same for every song.
  const std::string audio(2048, 'a'), art(4096, 'p');
  for (int i = 0; i < kSongs; ++i) {
    const std::string chart = make_chart(rng, i);
    const fs::path folder = c.dir.path() / "folders" / ("Artist - Song " + std::to_string(i));
    test::write_file(folder / "song.ini", make_ini(i));
    test::write_file(folder / "notes.chart", chart);
    test::write_file(folder / "song.ogg", audio);
    test::write_file(folder / "guitar.ogg", audio);
    test::write_file(folder / "album.png", art);
    c.folders.push_back(folder);

    test::SngPack pack;
    // Each .sng gets its own random mask, drawn from the same generator as the charts.
    for (size_t k = 0; k < pack.mask.size(); ++k) pack.mask[k] = static_cast<uint8_t>(rng());
    pack.metadata = {{"name", "Song " + std::to_string(i)},
                     {"artist", "Artist"},
                     {"album", "Album"},
                     {"genre", "Rock"},
                     {"song_length", "215000"},
                     {"diff_guitar", "4"}};
    // notes.chart is member 1 here, which is why its offset is taken from data_offsets[1].
    pack.members = {{"song.ogg", audio}, {"notes.chart", chart}, {"guitar.ogg", audio}, {"album.png", art}};
    test::SngLayout layout;
    const fs::path sng = c.dir.path() / "sngs" / ("Song " + std::to_string(i) + ".sng");
    test::write_file(sng, test::pack_sng(pack, &layout));
    // The length is the chart's size before packing.
    c.sngs.push_back({sng, layout.data_offsets[1], chart.size()});
  }
}

// A single pass feeds both digests; an empty MD5 marks the benchmark as failed.
void hash_into(std::string_view bytes, benchmark::State& state) {
  ChartHasher h;
  h.update(bytes);
  std::string md5, sha1;
  h.finish(md5, sha1);
  benchmark::DoNotOptimize(md5);
  if (md5.empty()) state.SkipWithError("no hash");
}

// The baseline reads only notes.chart, while the reader also goes through song.ini and the other
// files.
void folder_baseline(benchmark::State& state, const Corpus& c) {
  for (auto _ : state)
    for (const auto& f : c.folders) hash_into(*read_whole_file(f / "notes.chart"), state);
}

void folder_reader(benchmark::State& state, const Corpus& c) {
  for (auto _ : state)
    for (const auto& f : c.folders) {
      Song s = read_song_folder(f, "/lib");
      benchmark::DoNotOptimize(s);
      if (s.hash.empty()) state.SkipWithError("no hash");
    }
}

void sng_baseline(benchmark::State& state, const Corpus& c) {
  // buf is reused across songs and resized to each chart's length before the read.
  std::string buf;
  for (auto _ : state)
    for (const auto& s : c.sngs) {
      const auto file = InputFile::open(s.path);
      buf.resize(s.length);
      // A file that cannot be opened or read marks the benchmark as failed.
      if (!file || !file->read_at(s.offset, buf)) state.SkipWithError("read");
      hash_into(buf, state);
    }
}

void sng_reader(benchmark::State& state, const Corpus& c) {
  for (auto _ : state)
    for (const auto& s : c.sngs) {
      Song song = read_sng_song(s.path, "/lib");
      benchmark::DoNotOptimize(song);
      if (song.hash.empty()) state.SkipWithError("no hash");
    }
}

// Prints each reader's median time over its baseline's after the usual table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Only median aggregates are kept; with five repetitions that gives one entry per benchmark, and
  // without repetitions no ratio prints.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
        medians_[r.run_name.function_name] = {r.GetAdjustedRealTime(), r.GetAdjustedCPUTime()};
    ConsoleReporter::ReportRuns(runs);
  }

  // main calls this after the run, so the ratios follow the whole table.
  void print_ratios() const {
    for (const auto& [reader, baseline] : {std::pair{"read_song_folder", "folder_baseline_read_and_hash"},
                                           std::pair{"read_sng_song", "sng_baseline_read_and_hash"}}) {
      const auto r = medians_.find(reader), b = medians_.find(baseline);
      if (r == medians_.end() || b == medians_.end()) continue;
      std::printf("ratio %s / %s: real %.2f, cpu %.2f (goal <= 1.30)\n", reader, baseline,
                  r->second.first / b->second.first, r->second.second / b->second.second);
    }
  }

 private:
  std::map<std::string, std::pair<double, double>> medians_;  // real, cpu
};

}  // namespace

int main(int argc, char** argv) {
  // Repetitions of readers and baselines interleave, so a change of load on a
  // shared machine hits both sides alike. A flag given on the command line wins.
  std::vector<char*> args(argv, argv + argc);
  // Inserted right after the program name, so any matching flag from the command line is parsed
  // later and overrides it.
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  // Initialize may remove the flags it recognises and updates count to match.
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  // The corpus is generated after flag parsing and lives until main returns, since every benchmark
  // holds it by reference.
  Corpus corpus;
  generate(corpus);
  const auto add = [&](const char* name, void (*fn)(benchmark::State&, const Corpus&)) {
    // Each repetition runs at least one second, and five repetitions are summarised by their
    // aggregates only.
    benchmark::RegisterBenchmark(name, fn, std::cref(corpus))
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
  };
  add("folder_baseline_read_and_hash", folder_baseline);
  add("read_song_folder", folder_reader);
  add("sng_baseline_read_and_hash", sng_baseline);
  add("read_sng_song", sng_reader);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios();
  benchmark::Shutdown();
  return 0;
}
