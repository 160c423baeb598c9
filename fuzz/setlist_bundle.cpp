// A .setlistx bundle as an import opens it: the bytes are the bundle file,
// setlist.json is read from it with the import's limit and parsed, and every
// member an entry names is read as the import would. When the bytes are no
// ZIP with a manifest, they are parsed as the manifest text itself.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "setlists/import_bundle.hpp"
#include "setlists/import_manifest.hpp"
#include "temp_folder.hpp"

using namespace brevanta;
namespace fs = std::filesystem;

namespace {

constexpr uint64_t kMemberLimit = uint64_t{1} << 20;

const fs::path& bundle_path() {
  static const FuzzTempFolder made("brevanta-fuzz-bundle");
  static const fs::path file = made.path / "fuzz.setlistx";
  return file;
}

void check_manifest(std::string_view text, const BundleFile* bundle) {
  const auto manifest = parse_import_manifest(text);
  if (!manifest) {
    if (manifest.error().empty()) __builtin_trap();
    return;
  }
  // Every entry is an object of at least four members.
  if (manifest.value().songs.size() > text.size() / 8) __builtin_trap();
  if (!bundle) return;
  for (const ImportEntry& entry : manifest.value().songs) {
    if (entry.bundle.empty()) continue;
    const auto member = bundle->member(entry.bundle, kMemberLimit);
    if (member && member->size() > kMemberLimit) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const fs::path& path = bundle_path();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  auto bundle = BundleFile::open(path);
  if (!bundle || bundle.value().size() != size) __builtin_trap();
  const auto manifest = bundle.value().member("setlist.json", kMemberLimit);
  if (manifest) {
    if (manifest->size() > kMemberLimit) __builtin_trap();
    check_manifest(*manifest, &bundle.value());
  } else {
    check_manifest(bytes, nullptr);
  }
  return 0;
}
