#pragma once
// Native dialogs for the pages: folder picker, open and save dialogs, and the
// OK/Cancel warning. Each answers once through `done` with compact JSON.
#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "core/json.hpp"
#include "core/result.hpp"

namespace brevanta {

using DialogDone = std::function<void(const Result<std::string>&)>;

// `request` is the page's dialog object; unknown kinds answer an error.
void run_dialog(GtkWindow* parent, const json::Value& request, DialogDone done);

}  // namespace brevanta
