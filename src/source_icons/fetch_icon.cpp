/*
 * Builds URLs into the icon repository under a GitLab base URL, and downloads one repository file
 * into memory, refusing failed or oversized answers. repository_icon_fetch wraps that download as
 * a FetchIcon that keeps only the base URL and opens a fresh plain HTTP client on every call.
 */
#include "source_icons/fetch_icon.hpp"

#include "online/download.hpp"

namespace brevanta {
namespace {

constexpr std::string_view kRawBase = "/clonehero/sources/-/raw/master/public";

bool is_unreserved(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

std::string percent_encoded(std::string_view text) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    if (is_unreserved(c)) {
      out += c;
      continue;
    }
    // Each byte outside the unreserved set becomes %XX in upper-case hex, for example a space
    // (0x20) gives "%20" and "#" gives "%23". Multi-byte UTF-8 characters are encoded byte by
    // byte.
    const auto b = static_cast<unsigned char>(c);
    out += '%';
    out += kHex[b >> 4];
    out += kHex[b & 0xF];
  }
  return out;
}

}  // namespace

std::string sources_list_url(std::string_view gitlab) {
  return std::string(gitlab) + std::string(kRawBase) + "/sources.txt";
}

std::string icon_file_url(std::string_view gitlab, std::string_view file_name) {
  return std::string(gitlab) + std::string(kRawBase) + "/icons/" + percent_encoded(file_name);
}

std::string icon_listing_url(std::string_view gitlab, unsigned page) {
  // The project path is already written encoded as clonehero%2Fsources. The page number is
  // inserted as given, and the refresh starts counting pages at 1.
  return std::string(gitlab) +
         "/api/v4/projects/clonehero%2Fsources/repository/tree?ref=master&path=public/icons&per_page=100&page=" +
         std::to_string(page);
}

std::optional<std::string> fetch_repository_file(HttpClient& client, const std::string& url) {
  auto response = client.send(with_browser_agent(http_get(url)));
  if (!response || !is_success(response.value())) return std::nullopt;
  auto body = memory_download(response.value(), nullptr, kRepositoryBodyLimit);
  if (!body) return std::nullopt;
  return std::move(body.value());
}

FetchIcon repository_icon_fetch(std::string gitlab) {
  return [gitlab = std::move(gitlab)](std::string_view file_name) -> std::optional<std::string> {
    auto client = HttpClient::make(HttpProfile::Plain);
    if (!client) return std::nullopt;
    return fetch_repository_file(client.value(), icon_file_url(gitlab, file_name));
  };
}

}  // namespace brevanta
