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
// WebDriver cannot click native dialogs, so with `automation` (the app runs
// with --automation) a test may answer them in advance through variables:
//   BREVANTA_AUTOMATION_CONFIRM  "ok" or "cancel" for the OK/Cancel question;
//   BREVANTA_AUTOMATION_OPEN     the path an "open" dialog answers;
//   BREVANTA_AUTOMATION_SAVE     the path a "save" dialog answers.
// A variable that is unset or empty (or, for CONFIRM, any other text) leaves
// that dialog to the user. Without automation the variables are ignored.
void run_dialog(GtkWindow* parent, const json::Value& request, bool automation, DialogDone done);

}  // namespace brevanta
