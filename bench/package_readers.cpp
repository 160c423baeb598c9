// Reading Rock Band packages into songs, next to the least work the same
// answer needs: reading each package file and hashing (MD5) its charts.
// 100 packages of ten songs each are generated into a temporary folder first.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/files.hpp"
#include "stfs/package_songs.hpp"
#include "support/stfs_builder.hpp"

namespace fs = std::filesystem;
using namespace brevanta;
using fixtures::StfsMember;

namespace {

// 100 packages of ten songs make 1,000 songs; each song adds a 48 KiB chart, 128 KiB of audio and
// 16 KiB of art.
constexpr int kPackages = 100;
constexpr int kSongsPerPackage = 10;
constexpr size_t kChartBytes = 48 * 1024;
constexpr size_t kAudioBytes = 128 * 1024;
constexpr size_t kArtBytes = 16 * 1024;

// Where one song's MIDI lies inside its package: first_block is a block number, size a length in
// bytes.
struct Chart {
  uint32_t first_block;
  uint32_t size;
};

// packages[p] and charts[p] describe the same file; copying is deleted so the folder is removed
// exactly once.
struct Corpus {
  fs::path dir;
  std::vector<fs::path> packages;
  std::vector<std::vector<Chart>> charts;  // per package, where each song's MIDI lies

  Corpus(const Corpus&) = delete;
  Corpus& operator=(const Corpus&) = delete;
  Corpus() {
    std::string pattern = (fs::temp_directory_path() / "bench-packages-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX in place, so pattern must be writable and afterwards
    // holds the created name.
    dir = ::mkdtemp(pattern.data());
  }
  ~Corpus() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// Eight bytes per draw; the last draw copies only the bytes still missing.
std::string random_bytes(std::mt19937_64& rng, size_t size) {
  std::string out(size, '\0');
  for (size_t i = 0; i < size; i += 8) {
    const uint64_t word = rng();
    std::memcpy(out.data() + i, &word, std::min<size_t>(8, size - i));
  }
  return out;
}

// n sets the title and song_id = 1000000 + n, so song 0 of package 3 has n = 30 and song_id
// 1000030.
std::string song_entry(const std::string& key, int n) {
  return "(" + key + "\n  (name \"Song number " + std::to_string(n) + "\")\n  (artist \"Some Artist\")\n" +
         "  (master TRUE)\n  (song_id " + std::to_string(1000000 + n) + ")\n  (song\n    (name \"songs/" + key + "/" +
         key + "\")\n    (tracks ((drum (0 1)) (bass 2) (guitar 3) (vocals 4)))\n" +
         "    (pans (-1.0 1.0 0.0 0.0 0.0 -1.0 1.0))\n    (vols (0.0 0.0 0.0 0.0 0.0 0.0 0.0))\n" +
         "    (cores (-1 -1 -1 1 -1 -1 -1))\n    (vocal_parts 3)\n" +
         "    (drum_solo (seqs (kick.cue snare.cue tom1.cue tom2.cue crash.cue))))\n" +
         "  (bank sfx/tambourine_bank.milo)\n  (anim_tempo kTempoMedium)\n  (preview 42914 72914)\n" +
         "  (song_length 219205)\n  (rank (drum 178) (guitar 267) (bass 181) (vocals 300) (keys 0) (band 243))\n" +
         "  (format 10)\n  (version 30)\n  (game_origin ugc_plus)\n  (genre classic_rock)\n" +
         "  (year_released 1998)\n  (album_art TRUE)\n  (album_name \"An Album\")\n  (author \"Someone\")\n" +
         ";Song authored by Someone\n;Song=Song number " + std::to_string(n) + "\n)\n";
}

std::unique_ptr<Corpus> make_corpus() {
  auto corpus = std::make_unique<Corpus>();
  // The fixed seed gives the same packages on every run.
  std::mt19937_64 rng(42);
  for (int p = 0; p < kPackages; ++p) {
    std::string dta;
    // Member 0 is the songs directory; slot 1 is filled with songs.dta once the ten entries exist.
    std::vector<StfsMember> members{{.name = "songs", .directory = true}, {}};
    for (int s = 0; s < kSongsPerPackage; ++s) {
      const std::string key = "p" + std::to_string(p) + "s" + std::to_string(s);
      dta += song_entry(key, p * kSongsPerPackage + s);
      members.push_back({.name = key + ".mid", .data = random_bytes(rng, kChartBytes)});
      members.push_back({.name = key + ".mogg", .data = random_bytes(rng, kAudioBytes)});
      members.push_back({.name = key + "_keep.png_xbox", .data = random_bytes(rng, kArtBytes)});
    }
    members[1] = {.name = "songs.dta", .data = dta};
    // Members are placed one after another behind the one-block table.
    std::vector<Chart> charts;
    // Block 0 is the table, so members start at block 1; each takes its size rounded up to whole
    // blocks, and the directory, with no data, takes none.
    uint32_t next = 1;
    for (const auto& m : members) {
      // Only .mid members are recorded, in member order, which is song order.
      if (m.name.ends_with(".mid")) charts.push_back({next, static_cast<uint32_t>(m.data.size())});
      next += static_cast<uint32_t>((m.data.size() + fixtures::kStfsBlock - 1) / fixtures::kStfsBlock);
    }
    const fs::path path = corpus->dir / ("pack" + std::to_string(p) + "_con");
    const std::string bytes = fixtures::build_stfs(members);
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    corpus->packages.push_back(path);
    corpus->charts.push_back(std::move(charts));
  }
  return corpus;
}

void read_packages(benchmark::State& state, const Corpus& corpus) {
  int64_t songs = 0;
  for (auto _ : state) {
    for (const auto& path : corpus.packages) {
      // Every package is read once per iteration, and the songs found are summed over all of them.
      const auto read = read_package_songs(path, "/lib");
      songs += static_cast<int64_t>(read.size());
      benchmark::DoNotOptimize(read.data());
    }
  }
  // Each iteration must give ten songs per package: three iterations need 3,000 songs.
  if (songs != state.iterations() * kPackages * kSongsPerPackage) state.SkipWithError("songs missing");
}

// The floor: the same file reads and the same MD5 over each chart's blocks.
void read_and_hash_charts(benchmark::State& state, const Corpus& corpus) {
  // One context serves every chart; EVP_DigestInit_ex resets it for each.
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  for (auto _ : state) {
    for (size_t p = 0; p < corpus.packages.size(); ++p) {
      // The whole package is read, while the chart positions come from the corpus rather than from
      // the package's own table.
      const auto bytes = read_whole_file(corpus.packages[p]);
      for (const Chart& chart : corpus.charts[p]) {
        EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr);
        // Each block's file position comes from stfs_block_position, so the chart is hashed block
        // by block; the last block takes only the bytes left of size.
        for (uint32_t done = 0, k = 0; done < chart.size; ++k) {
          const uint32_t take = std::min<uint32_t>(fixtures::kStfsBlock, chart.size - done);
          EVP_DigestUpdate(ctx.get(), bytes->data() + fixtures::stfs_block_position(chart.first_block + k, 0), take);
          done += take;
        }
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned int n = 0;
        EVP_DigestFinal_ex(ctx.get(), md, &n);
        benchmark::DoNotOptimize(md);
      }
    }
  }
}

// Prints the ratio of each benchmark to the baseline after the usual table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Runs are stored by function name, so a later entry for the same benchmark replaces an earlier
  // one.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // With repetitions the median, reported after the single runs, wins.
    for (const auto& run : runs)
      if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
        times_[run.run_name.function_name] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    // The ratio prints only when both benchmarks ran, so a filter that selects one of them prints
    // none.
    const auto base = times_.find("baseline_read_and_md5_charts");
    const auto ours = times_.find("read_package_songs");
    if (base != times_.end() && ours != times_.end())
      std::printf("read_package_songs / baseline: real time %.3f, CPU time %.3f (goal <= 1.3)\n",
                  ours->second.first / base->second.first, ours->second.second / base->second.second);
  }

 private:
  std::map<std::string, std::pair<double, double>> times_;  // real, CPU
};

}  // namespace

int main(int argc, char** argv) {
  // The corpus is generated before flags are parsed and lives until main returns, as both
  // benchmarks hold it by reference.
  const auto corpus = make_corpus();
  benchmark::RegisterBenchmark("baseline_read_and_md5_charts", read_and_hash_charts, std::cref(*corpus))
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("read_package_songs", read_packages, std::cref(*corpus))->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}
