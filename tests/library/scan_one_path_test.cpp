/*
 * Builds one path of each kind, namely a chart folder, .sng containers under several names, a
 * folder and a FIFO named like containers, a symlink and a missing path, and checks which ones
 * scan_one_path turns into a song and with which format. Each song must carry the given source and
 * the path it was read from.
 */
#include "library/scan_one_path.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/files.hpp"
#include "support/sng_packer.hpp"
#include "support/temp_dir.hpp"

using namespace brevanta;
namespace fs = std::filesystem;

TEST(ScanOnePath, DispatchesFoldersAndSngFiles) {
  test::TempDir tmp;
  test::write_file(tmp / "Folder Song" / "notes.mid", "MThd");
  const std::string sng = test::pack_sng({{}, {{"name", "Packed"}}, {}});
  test::write_file(tmp / "a.sng", sng);
  test::write_file(tmp / "b.SnG", sng);
  test::write_file(tmp / "c.sng.zip", sng);
  test::write_file(tmp / ".sng", sng);
  test::write_file(tmp / "notes.chart", "[Song]");
  fs::create_directories(tmp / "dir.sng");
  // A FIFO with the container extension must yield no song.
  ASSERT_EQ(::mkfifo((tmp / "fifo.sng").c_str(), 0600), 0);
  fs::create_symlink(tmp / "a.sng", tmp / "link.sng");

  struct Case {
    std::string name;
    std::optional<ChartFormat> format;
  } cases[] = {
      {"Folder Song", ChartFormat::Midi}, {"a.sng", ChartFormat::Sng},    {"b.SnG", ChartFormat::Sng},
      {"link.sng", ChartFormat::Sng},     {"dir.sng", ChartFormat::None},  // a folder, whatever its name
      {"c.sng.zip", std::nullopt},        {".sng", std::nullopt},          // a hidden file without extension
      {"notes.chart", std::nullopt},      {"fifo.sng", std::nullopt},     {"missing.sng", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto song = scan_one_path(tmp / c.name, "/src");
    ASSERT_EQ(song.has_value(), c.format.has_value()) << c.name;
    if (!song) continue;
    EXPECT_EQ(song->format, *c.format) << c.name;
    EXPECT_EQ(song->source, "/src");
    EXPECT_EQ(song->path, (tmp / c.name).string());
  }
  // The name comes from the packed metadata; an empty source is accepted.
  EXPECT_EQ(scan_one_path(tmp / "a.sng", "")->name, "Packed");
}
