#include "commands/icon_commands.hpp"

#include "online/hosts.hpp"
#include "source_icons/fetch_icon.hpp"

namespace brevanta {

// Async: a missing icon costs one request to the repository.
Answer get_source_icon(CommandContext& c, const Args& a) {
  return get_source_icon_with(c, a, repository_icon_fetch(hosts_from_environment().gitlab));
}

Answer get_source_icon_with(CommandContext& c, const Args& a, const FetchIcon& fetch) {
  auto icon = a.text("icon");
  if (!icon) return fail(icon.error());
  return source_icon_json(lookup_source_icon(c.state.config_dir, icon.value(), embedded_icon_index(), fetch));
}

}  // namespace brevanta
