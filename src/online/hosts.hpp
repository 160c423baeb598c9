#pragma once
// Where the outside services live. Every base address has an environment
// override (tests point them at 127.0.0.1, users at a proxy); the host-name
// texts below are matched as lower-cased substrings of whole links.
#include <functional>
#include <string>
#include <string_view>

namespace brevanta {

struct Hosts {
  std::string chorus_api;       // search: POST /search
  std::string chorus_files;     // /{md5}.sng, /{md5}.jpg
  std::string rhythmverse;      // site origin; relative file links are resolved against it
  std::string gdrive_download;  // /download?id=…&export=download
  std::string gitlab;           // public source-icon repository
};

Hosts default_hosts();

// Each BREVANTA_* variable that is set and not empty replaces its default;
// trailing slashes are dropped so "{base}/path" stays well formed.
Hosts hosts_from(const std::function<const char*(const char*)>& lookup);
Hosts hosts_from_environment();

namespace host_text {
inline constexpr std::string_view kDrive = "drive.google.com";
inline constexpr std::string_view kDocs = "docs.google.com";
inline constexpr std::string_view kDriveLabels = "drive.google";
inline constexpr std::string_view kDocsLabels = "docs.google";
inline constexpr std::string_view kDropbox = "dropbox.com";
inline constexpr std::string_view kMediafire = "mediafire.com";
inline constexpr std::string_view kMega = "mega.nz";
inline constexpr std::string_view kMegaOldLabels = "mega.co";
}  // namespace host_text

}  // namespace brevanta
