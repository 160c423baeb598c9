// Writes a generated library for the whole-scan benchmark:
//   bench_make_library OUT FOLDERS SNGS PACKAGES
// Folders hold song.ini, a ~50 KB notes.chart, three small stems and album art;
// .sng files carry the same; packages hold ten songs with MIDI charts.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "support/sng_packer.hpp"
#include "support/stfs_builder.hpp"

namespace fs = std::filesystem;
using namespace brevanta;

namespace {

// Parent folders are created first, so any nested path can be written directly; an existing file
// is truncated and overwritten.
void put(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Fills size bytes eight at a time from the generator; the last draw copies only what is left, so
// size 10 takes two draws and keeps 2 bytes of the second.
std::string random_bytes(std::mt19937_64& rng, size_t size) {
  std::string out(size, '\0');
  for (size_t i = 0; i < size; i += 8) {
    const uint64_t word = rng();
    std::memcpy(out.data() + i, &word, std::min<size_t>(8, size - i));
  }
  return out;
}

// Note lines are appended until the text reaches 50,000 bytes, so the chart ends slightly above
// that; ticks and frets are random and not sorted.
std::string chart(std::mt19937_64& rng, int n) {
  std::string text =
      "[Song]\n{\n  Name = \"Song " + std::to_string(n) + "\"\n  Resolution = 192\n}\n[ExpertSingle]\n{\n";
  while (text.size() < 50000)
    text += "  " + std::to_string(rng() % 900000) + " = N " + std::to_string(rng() % 5) + " 0\n";
  return text + "}\n";
}

// The artist uses n % 500, the same number main puts in song n's folder name.
std::string ini(int n) {
  return "[song]\nname = Song " + std::to_string(n) + "\nartist = Artist " + std::to_string(n % 500) +
         "\nalbum = Album\ngenre = Rock\nyear = 1999\ncharter = Someone\nsong_length = 215000\n"
         "diff_guitar = 3\ndiff_bass = 2\ndiff_drums = -1\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s OUT FOLDERS SNGS PACKAGES\n", argv[0]);
    return 2;
  }
  const fs::path out = argv[1];
  // atoi gives 0 for a count that is not a number, and a count of 0 skips that kind of song.
  const int folders = std::atoi(argv[2]), sngs = std::atoi(argv[3]), packages = std::atoi(argv[4]);
  // The fixed seed makes every run with the same counts write the same bytes.
  std::mt19937_64 rng(7);
  for (int i = 0; i < folders; ++i) {
    const fs::path dir = out / ("Artist " + std::to_string(i % 500)) / ("Song " + std::to_string(i));
    put(dir / "song.ini", ini(i));
    put(dir / "notes.chart", chart(rng, i));
    for (const char* stem : {"song.ogg", "guitar.ogg", "drums.ogg"}) put(dir / stem, random_bytes(rng, 4096));
    put(dir / "album.png", random_bytes(rng, 2048));
  }
  for (int i = 0; i < sngs; ++i) {
    test::SngPack pack;
    // Every .sng gets the same mask, the bytes 1 to 16.
    pack.mask = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    pack.metadata = {{"name", "Packed " + std::to_string(i)}, {"artist", "Someone"}, {"diff_guitar", "4"}};
    pack.members = {{"notes.chart", chart(rng, i)}, {"song.ogg", random_bytes(rng, 4096)}};
    put(out / "sng" / ("packed " + std::to_string(i) + ".sng"), test::pack_sng(pack));
  }
  for (int p = 0; p < packages; ++p) {
    std::string dta;
    // Member 0 is the songs directory; slot 1 stays empty until the loop has built all ten
    // songs.dta entries.
    std::vector<fixtures::StfsMember> members{{.name = "songs", .directory = true}, {}};
    for (int s = 0; s < 10; ++s) {
      const std::string key = "p" + std::to_string(p) + "s" + std::to_string(s);
      dta += "(" + key + " (name \"Pack song " + key + "\") (artist \"Band\") (song (name \"songs/" + key + "/" + key +
             "\")) (rank (guitar 267) (bass 181)))\n";
      // Each package song gets a 50,000-byte random .mid named after the key its songs.dta entry
      // uses.
      members.push_back({.name = key + ".mid", .data = random_bytes(rng, 50000)});
    }
    members[1] = {.name = "songs.dta", .data = dta};
    put(out / "packs" / ("pack" + std::to_string(p) + "_con"), fixtures::build_stfs(members));
  }
  return 0;
}
