#include "commands/icon_commands.hpp"

namespace brevanta {

Answer get_source_icon_with(CommandContext& c, const Args& a, const FetchIcon& fetch) {
  auto icon = a.text("icon");
  if (!icon) return fail(icon.error());
  return source_icon_json(lookup_source_icon(c.state.config_dir, icon.value(), embedded_icon_index(), fetch));
}

}  // namespace brevanta
