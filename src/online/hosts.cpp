/*
 * Builds the service base addresses from fixed defaults and lets a lookup function replace each
 * one by variable name. hosts_from_environment passes getenv; hosts_from accepts any lookup.
 */
#include "online/hosts.hpp"

#include <cstdlib>

namespace brevanta {
namespace {

// An unset name leaves `base` untouched. A set value loses its trailing slashes first, so "x//"
// becomes "x", and a value made only of slashes keeps the default.
void override_from(const std::function<const char*(const char*)>& lookup, const char* name, std::string& base) {
  const char* value = lookup(name);
  if (value == nullptr) return;
  std::string_view v = value;
  while (!v.empty() && v.back() == '/') v.remove_suffix(1);
  if (!v.empty()) base = v;
}

}  // namespace

Hosts default_hosts() {
  return Hosts{
      .chorus_api = "https://api.enchor.us",
      .chorus_files = "https://files.enchor.us",
      .rhythmverse = "https://rhythmverse.co",
      .gdrive_download = "https://drive.usercontent.google.com",
      .gitlab = "https://gitlab.com",
  };
}

Hosts hosts_from(const std::function<const char*(const char*)>& lookup) {
  Hosts h = default_hosts();
  override_from(lookup, "BREVANTA_CHORUS_API", h.chorus_api);
  override_from(lookup, "BREVANTA_CHORUS_FILES", h.chorus_files);
  override_from(lookup, "BREVANTA_RHYTHMVERSE", h.rhythmverse);
  override_from(lookup, "BREVANTA_GDRIVE_DOWNLOAD", h.gdrive_download);
  override_from(lookup, "BREVANTA_GITLAB", h.gitlab);
  return h;
}

Hosts hosts_from_environment() {
  return hosts_from([](const char* name) { return std::getenv(name); });
}

}  // namespace brevanta
