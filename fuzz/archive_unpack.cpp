// The install unpacker over arbitrary archives. The first byte picks the
// format (ZIP is unpacked from memory, 7z and RAR from a file, as installs
// do); the rest is the archive. Each run unpacks into a fresh folder three
// levels below the process's own temporary folder; the result is then checked
// and moved into a second folder beside it, as installs do. Afterwards nothing
// else may have appeared beside them or above them: any write outside aborts.
#include "online/archive_unpack.hpp"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

#include "online/staging.hpp"
#include "temp_folder.hpp"

using namespace brevanta;
namespace fs = std::filesystem;

namespace {

const fs::path& base() {
  static const FuzzTempFolder made("brevanta-fuzz-unpack");
  static const bool way_down = fs::create_directories(made.path / "a" / "b");
  (void)way_down;
  return made.path;
}

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    names.insert(it->path().filename().string());
  return names;
}

void expect_only(const fs::path& dir, const std::set<std::string>& expected) {
  if (names_in(dir) == expected) return;
  std::fprintf(stderr, "unpack wrote outside its target: %s holds unexpected entries\n", dir.c_str());
  std::abort();
}

}  // namespace

// libarchive allocates what a 7z header declares (gigabytes from a few bytes)
// and copes with a failed allocation; on a machine without that memory malloc
// fails the same way, so big requests get null instead of ending the run.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1:max_allocation_size_mb=2048"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view archive(reinterpret_cast<const char*>(data) + 1, size - 1);
  const fs::path& root = base();
  const fs::path file = root / "archive";
  const fs::path target = root / "a" / "b" / "out";
  std::error_code ec;
  fs::create_directory(target, ec);
  if (ec) std::abort();

  // Small caps keep a bomb from filling the disk during a campaign.
  const UnpackLimits limits{uint64_t{64} << 20, 20000, uint64_t{128} << 20};
  switch (data[0] % 3) {
    case 0:
      (void)unpack_archive_memory(archive, ArchiveFormat::Zip, target, limits);
      break;
    default: {
      {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(archive.data(), static_cast<std::streamsize>(archive.size()));
      }
      const ArchiveFormat format = data[0] % 3 == 1 ? ArchiveFormat::SevenZip : ArchiveFormat::Rar;
      (void)unpack_archive_file(file, format, target, limits);
      fs::remove(file, ec);
      break;
    }
  }

  const fs::path moved = root / "a" / "b" / "moved";
  fs::create_directory(moved, ec);
  if (ec) std::abort();
  if (clean_unpacked(target).ok()) (void)move_into(target, moved, 0);

  expect_only(root / "a" / "b", {"out", "moved"});
  expect_only(root / "a", {"b"});
  expect_only(root, {"a"});
  remove_tree(target);
  remove_tree(moved);
  if (fs::exists(target) || fs::exists(moved)) std::abort();
  return 0;
}
