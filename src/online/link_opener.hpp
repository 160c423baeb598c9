#pragma once
// Turns a chart or pack link into a response whose body is the file: relative
// RhythmVerse links, Google Drive (with its confirmation form), Dropbox and
// MediaFire. Every request carries a browser User-Agent; statuses are left to
// the callers. Use a cookie client: the Drive form needs the cookie that its
// page set.
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "online/hosts.hpp"
#include "online/http_client.hpp"

namespace brevanta {

inline constexpr std::string_view kDriveFolderMessage =
    "Google Drive folders can't be downloaded directly - open it in your browser.";
inline constexpr std::string_view kUnsupportedHostMessage =
    "This chart is hosted on a site we can't download from directly - open it in your browser.";
inline constexpr std::string_view kDriveUnexpectedPageMessage = "Google Drive returned an unexpected page";
inline constexpr std::string_view kMediafireNoLinkMessage = "Could not find the Mediafire download link";

Result<HttpResponse> open_link(HttpClient& client, const Hosts& hosts, std::string_view link);

// The run of [A-Za-z0-9_-] after the first "/file/d/", else after "?id=",
// else after "&id="; the first that is not empty.
std::optional<std::string> drive_file_id(std::string_view link);

// The file, or, when Drive answers with its confirmation page, the answer to
// that page's download form (sent once, with the page's hidden inputs). Pages
// are read up to kPageBodyLimit: "Google Drive request failed: answer larger
// than 16 MiB" (MediaFire alike).
Result<HttpResponse> drive_file_fetch(HttpClient& client, const Hosts& hosts, std::string_view id);

// The file behind the download button of a MediaFire page.
Result<HttpResponse> mediafire_fetch(HttpClient& client, std::string_view link);

// The text between `name="` and the next double quote, at the first match;
// no unescaping, and a longer name ending in `name` matches too.
std::optional<std::string> attribute_value(std::string_view fragment, std::string_view name);

}  // namespace brevanta
