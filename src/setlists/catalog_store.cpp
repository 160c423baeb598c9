#include "setlists/catalog_store.hpp"

#include <system_error>

#include "core/files.hpp"
#include "library/state_files.hpp"

namespace brevanta {
namespace {

namespace fs = std::filesystem;

// Moves the file out of the way under a name no other file has.
bool set_aside(const fs::path& dir) {
  const std::string base = "setlist-catalog.unreadable-" + local_time_stamp();
  std::error_code ec;
  for (int n = 1; n <= 100; ++n) {
    const fs::path target = dir / (base + (n == 1 ? "" : "-" + std::to_string(n)) + ".json");
    if (fs::symlink_status(target, ec).type() != fs::file_type::not_found) continue;
    fs::rename(dir / kCatalogFile, target, ec);
    return !ec;
  }
  return false;
}

}  // namespace

Catalog sync_user_catalog(const fs::path& config_dir, std::mutex& writer, const Catalog& defaults) {
  std::lock_guard lock(writer);
  std::error_code ec;
  fs::create_directories(config_dir, ec);

  Catalog user;
  bool may_write = true;
  if (auto text = read_state_text(config_dir, kCatalogFile)) {
    if (auto parsed = parse_catalog(*text)) {
      user = std::move(*parsed);
    } else {
      may_write = set_aside(config_dir);
    }
  } else {
    // Missing: created below. Present but unreadable: it may hold the user's
    // edits, so it is left as it is.
    may_write = fs::symlink_status(config_dir / kCatalogFile, ec).type() == fs::file_type::not_found;
  }

  Catalog merged = merge_catalogs(user, defaults);
  if (may_write) (void)write_state_file(config_dir, kCatalogFile, catalog_file_json(merged));
  return merged;
}

}  // namespace brevanta
