#include "online/download_registry.hpp"

#include <filesystem>

#include "library/state_files.hpp"

namespace brevanta {

std::vector<std::string> downloaded_md5s(AppState& state) {
  bool pruned = false;
  auto md5s = state.downloads.with([&](std::vector<DownloadRecord>& records) {
    pruned = std::erase_if(records, [](const DownloadRecord& r) {
               std::error_code ec;
               return !std::filesystem::exists(r.path, ec);
             }) > 0;
    std::vector<std::string> out;
    out.reserve(records.size());
    for (const auto& r : records) out.push_back(r.md5);
    return out;
  });
  if (pruned) (void)save_downloads(state);
  return md5s;
}

}  // namespace brevanta
