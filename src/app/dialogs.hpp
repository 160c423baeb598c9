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
// `automation` lets a WebDriver test answer the OK/Cancel question through
// BREVANTA_AUTOMATION_CONFIRM ("ok" or "cancel"), since WebDriver cannot click
// native dialogs; without automation the variable is ignored.
void run_dialog(GtkWindow* parent, const json::Value& request, bool automation, DialogDone done);

}  // namespace brevanta
