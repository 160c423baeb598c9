/*
 * Resolves a chart link into a download response by its host. Relative links go to the RhythmVerse
 * host. Drive links are reduced to a file id and fetched from the download host, answering its
 * HTML confirmation form once; Dropbox links are forced to direct download; and MediaFire pages
 * are searched for their download button's href. Hosts are recognized by substring in the
 * lowercased link, while ids and URLs are taken from the link as given. Every request goes through
 * send_wrapped, which adds a browser User-Agent and prefixes transport errors with a phrase naming
 * the host.
 */
#include "online/link_opener.hpp"

#include <glib.h>

#include <memory>

#include "core/text_utf8.hpp"

namespace brevanta {
namespace {

bool is_id_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// The id characters right after the first match of marker; empty when the marker is absent or
// followed by a non-id character, e.g. "/file/d/abc_1/view" gives "abc_1".
std::string id_run_after(std::string_view link, std::string_view marker) {
  const size_t at = link.find(marker);
  if (at == std::string_view::npos) return {};
  size_t end = at + marker.size();
  while (end < link.size() && is_id_char(link[end])) ++end;
  return std::string(link.substr(at + marker.size(), end - at - marker.size()));
}

std::string unicode_lower(std::string_view text) {
  const std::string valid = utf8_repair(text);
  // Lowercases repaired UTF-8 with GLib's Unicode rules; if GLib returns null, the repaired text
  // is used as it is.
  std::unique_ptr<gchar, decltype(&g_free)> lower(g_utf8_strdown(valid.data(), static_cast<gssize>(valid.size())),
                                                  &g_free);
  return lower ? std::string(lower.get()) : valid;
}

bool contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

// Visible ASCII and tabs only, and naming HTML: Drive's confirmation page.
bool is_html_content_type(const HttpResponse& response) {
  // A missing header, or one holding control or non-ASCII bytes, counts as not HTML, so the
  // response is taken to be the file itself.
  const auto type = response.header("Content-Type");
  if (!type) return false;
  for (unsigned char c : *type) {
    if (c != '\t' && (c < 32 || c > 126)) return false;
  }
  return contains(*type, "text/html");
}

// Only transport failures are wrapped; a response with an error status comes back as success for
// the caller to judge.
Result<HttpResponse> send_wrapped(HttpClient& client, std::string url, std::string_view wrap) {
  auto response = client.send(with_browser_agent(http_get(std::move(url))));
  if (!response) return fail(std::string(wrap) + response.error());
  return response;
}

std::string dropbox_direct(std::string link) {
  // Each "dl=0" has its digit changed to 1. Otherwise dl=1 is appended after "?" or "&", depending
  // on whether a query exists, e.g. ".../x.zip" gives ".../x.zip?dl=1".
  if (contains(link, "dl=0")) {
    for (size_t at = link.find("dl=0"); at != std::string::npos; at = link.find("dl=0", at + 4)) link[at + 3] = '1';
    return link;
  }
  if (contains(link, "dl=1")) return link;
  return link + (contains(link, "?") ? "&dl=1" : "?dl=1");
}

std::string with_query(std::string url, const HttpFields& pairs) {
  if (pairs.empty()) return url;
  // No separator is added when the URL already ends in "?" or "&", e.g. "u?a=1" with confirm=t
  // gives "u?a=1&confirm=t".
  if (!contains(url, "?"))
    url += '?';
  else if (url.back() != '?' && url.back() != '&')
    url += '&';
  return url + form_urlencode(pairs);
}

}  // namespace

std::optional<std::string> drive_file_id(std::string_view link) {
  // The markers are tried in order, and the first one followed by a non-empty id wins.
  for (std::string_view marker : {"/file/d/", "?id=", "&id="}) {
    std::string id = id_run_after(link, marker);
    if (!id.empty()) return id;
  }
  return std::nullopt;
}

std::optional<std::string> attribute_value(std::string_view fragment, std::string_view name) {
  const std::string pattern = std::string(name) + "=\"";
  const size_t at = fragment.find(pattern);
  if (at == std::string_view::npos) return std::nullopt;
  const size_t start = at + pattern.size();
  const size_t end = fragment.find('"', start);
  if (end == std::string_view::npos) return std::nullopt;
  return std::string(fragment.substr(start, end - start));
}

Result<HttpResponse> drive_file_fetch(HttpClient& client, const Hosts& hosts, std::string_view id) {
  auto first = send_wrapped(client, hosts.gdrive_download + "/download?id=" + std::string(id) + "&export=download",
                            "Google Drive request failed: ");
  // A failed request or a non-HTML answer is returned directly; only an HTML answer is treated as
  // the confirmation page.
  if (!first || !is_html_content_type(first.value())) return first;

  auto page = read_body(first.value());
  if (!page) return fail("Google Drive request failed: " + page.error());
  const std::string_view text = page.value();
  // The form is cut from its id marker to its closing tag, or to the end of the page if no closing
  // tag follows.
  const size_t form_at = text.find("id=\"download-form\"");
  if (form_at == std::string_view::npos) return fail(std::string(kDriveUnexpectedPageMessage));
  std::string_view form = text.substr(form_at);
  if (const size_t end = form.find("</form>"); end != std::string_view::npos) form = form.substr(0, end);
  const auto action = attribute_value(form, "action");
  if (!action) return fail(std::string(kDriveUnexpectedPageMessage));

  HttpFields hidden;
  // Each input tag is read up to its ">"; only inputs with both a name and a value become query
  // pairs, and a tag with no ">" ends the scan.
  for (size_t at = form.find("<input"); at != std::string_view::npos;) {
    const size_t close = form.find('>', at);
    const std::string_view tag = form.substr(at, close == std::string_view::npos ? std::string_view::npos : close - at);
    auto name = attribute_value(tag, "name");
    auto value = attribute_value(tag, "value");
    if (name && value) hidden.emplace_back(std::move(*name), std::move(*value));
    if (close == std::string_view::npos) break;
    at = form.find("<input", close + 1);
  }
  // The form's action is fetched as a GET with the hidden fields as its query; the client's cookie
  // store supplies what the page set.
  return send_wrapped(client, with_query(*action, hidden), "Google Drive download failed: ");
}

Result<HttpResponse> mediafire_fetch(HttpClient& client, std::string_view link) {
  auto first = send_wrapped(client, std::string(link), "Mediafire request failed: ");
  if (!first) return first;
  auto page = read_body(first.value());
  if (!page) return fail("Mediafire request failed: " + page.error());
  const std::string_view text = page.value();

  const size_t marker = text.find("id=\"downloadButton\"");
  if (marker == std::string_view::npos) return fail(std::string(kMediafireNoLinkMessage));
  // The anchor runs from the last "<a" before the button's id to the first ">" after it, and its
  // href is taken as the file link.
  const size_t open = text.rfind("<a", marker);
  const size_t close = text.find('>', marker);
  if (open == std::string_view::npos || close == std::string_view::npos)
    return fail(std::string(kMediafireNoLinkMessage));
  const auto href = attribute_value(text.substr(open, close - open), "href");
  if (!href) return fail(std::string(kMediafireNoLinkMessage));
  return send_wrapped(client, *href, "Mediafire download failed: ");
}

Result<HttpResponse> open_link(HttpClient& client, const Hosts& hosts, std::string_view link) {
  // A link starting with "/" is relative to the RhythmVerse host.
  if (link.starts_with("/")) return send_wrapped(client, hosts.rhythmverse + std::string(link), "Download failed: ");

  const std::string lower = unicode_lower(link);
  // Hosts are matched on the lowercased link, but the id and the URL passed on keep their original
  // case.
  if (contains(lower, host_text::kDrive) || contains(lower, host_text::kDocs)) {
    const auto id = drive_file_id(link);
    if (!id) return fail(std::string(kDriveFolderMessage));
    return drive_file_fetch(client, hosts, *id);
  }
  if (contains(lower, host_text::kDropbox))
    return send_wrapped(client, dropbox_direct(std::string(link)), "Dropbox download failed: ");
  if (contains(lower, host_text::kMediafire)) return mediafire_fetch(client, link);
  // A link on any other host is refused.
  return fail(std::string(kUnsupportedHostMessage));
}

}  // namespace brevanta
