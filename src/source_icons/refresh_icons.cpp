#include "source_icons/refresh_icons.hpp"

#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/files.hpp"
#include "core/json.hpp"
#include "source_icons/fetch_icon.hpp"
#include "source_icons/icon_cache.hpp"

namespace brevanta {
namespace {

namespace fs = std::filesystem;

constexpr rapidjson::SizeType kListingPageSize = 100;

void refresh_sources_list(HttpClient& client, const fs::path& cache, const std::string& gitlab) {
  if (auto text = fetch_repository_file(client, sources_list_url(gitlab))) {
    (void)replace_file(cache / kSourcesListFile, *text);
  }
}

// Names of the files ("blob" entries) of the icon folder, page by page, until
// a short page or the first page that is not a JSON array.
std::vector<std::string> list_icon_files(HttpClient& client, const std::string& gitlab) {
  std::vector<std::string> names;
  for (unsigned page = 1; page <= kIconListingPages; ++page) {
    const auto body = fetch_repository_file(client, icon_listing_url(gitlab, page));
    if (!body) break;
    const auto doc = json::parse(*body);
    if (!doc || !doc->IsArray()) break;
    for (const auto& entry : doc->GetArray()) {
      if (!entry.IsObject()) continue;
      const auto type = entry.FindMember("type");
      const auto name = entry.FindMember("name");
      if (type == entry.MemberEnd() || name == entry.MemberEnd() || !type->value.IsString() ||
          !name->value.IsString() || std::string_view(type->value.GetString(), type->value.GetStringLength()) != "blob")
        continue;
      names.emplace_back(name->value.GetString(), name->value.GetStringLength());
    }
    if (doc->Size() < kListingPageSize) break;
  }
  return names;
}

// Listed names that the cache lacks (exact comparison), each once, and only
// names that stay inside the cache folder.
std::vector<std::string> missing_files(std::vector<std::string> listed, const fs::path& cache) {
  std::set<std::string> present;
  std::error_code ec;
  for (fs::directory_iterator it(cache, ec), end; !ec && it != end; it.increment(ec)) {
    present.insert(it->path().filename().string());
  }
  std::vector<std::string> wanted;
  std::set<std::string> seen;
  for (auto& name : listed) {
    if (!is_plain_file_name(name) || present.contains(name) || !seen.insert(name).second) continue;
    wanted.push_back(std::move(name));
  }
  return wanted;
}

// Each worker has its own client and takes the next name until none is left,
// so at most kIconDownloadsAtOnce requests are open at any time.
void download_icons(const std::vector<std::string>& names, const fs::path& cache, const std::string& gitlab) {
  std::atomic<size_t> next{0};
  auto work = [&] {
    auto client = HttpClient::make(HttpProfile::Plain);
    if (!client) return;
    for (size_t k = next++; k < names.size(); k = next++) {
      auto bytes = fetch_repository_file(client.value(), icon_file_url(gitlab, names[k]));
      if (bytes && !bytes->empty()) store_cached_icon(cache, names[k], *bytes);
    }
  };
  std::vector<std::jthread> workers;
  const size_t count = std::min(kIconDownloadsAtOnce, names.size());
  try {
    for (size_t i = 0; i < count; ++i) workers.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer threads than wanted: the ones that started share the work.
  }
  if (workers.empty()) work();
}

}  // namespace

void refresh_source_icons(const fs::path& config_dir, const Hosts& hosts) {
  const auto cache = open_icon_cache(config_dir);
  if (!cache) return;
  auto client = HttpClient::make(HttpProfile::Plain);
  if (!client) return;
  refresh_sources_list(client.value(), *cache, hosts.gitlab);
  const auto wanted = missing_files(list_icon_files(client.value(), hosts.gitlab), *cache);
  download_icons(wanted, *cache, hosts.gitlab);
}

void start_source_icon_refresh(const fs::path& config_dir, const Hosts& hosts) {
  try {
    std::thread([config_dir, hosts] { refresh_source_icons(config_dir, hosts); }).detach();
  } catch (const std::system_error&) {
    // No thread, no refresh: the cache and the embedded index still answer.
  }
}

}  // namespace brevanta
