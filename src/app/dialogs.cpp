/*
 * Shows the page's native dialogs and answers each one once through its DialogDone callback.
 * run_dialog reads the request's kind and title, and with automation on may answer from a scripted
 * variable without showing anything. Otherwise it builds either a modal OK/Cancel warning or a
 * native file chooser carrying the request's filters. The callback, plus the kind for choosers,
 * goes to the response handler on the heap; the handler takes ownership, destroys or unrefs the
 * dialog, then calls done. Folder picks answer a JSON string array, open and save answer a string
 * or null, and confirm answers true or false.
 */
#include "app/dialogs.hpp"

#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace brevanta {
namespace {

// A missing or non-string member gives an empty string, so an absent title, message or defaultName
// becomes "".
std::string member_text(const json::Value& v, const char* name) {
  const auto it = v.FindMember(name);
  if (it == v.MemberEnd() || !it->value.IsString()) return {};
  return {it->value.GetString(), it->value.GetStringLength()};
}

void add_filters(GtkFileChooser* chooser, const json::Value& request) {
  const auto it = request.FindMember("filters");
  if (it == request.MemberEnd() || !it->value.IsArray()) return;
  // Each filter object adds one named filter with a "*.ext" pattern per extension; for example,
  // ["chart","mid"] gives "*.chart" and "*.mid". Non-object filters and non-string extensions are
  // skipped.
  for (const auto& f : it->value.GetArray()) {
    if (!f.IsObject()) continue;
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, member_text(f, "name").c_str());
    const auto ext = f.FindMember("extensions");
    if (ext != f.MemberEnd() && ext->value.IsArray()) {
      for (const auto& e : ext->value.GetArray()) {
        if (e.IsString()) gtk_file_filter_add_pattern(filter, ("*." + std::string(e.GetString())).c_str());
      }
    }
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
  }
}

// Made with new in run_dialog and passed as the response signal's data; on_chooser_response adopts
// it, so it is freed after the single response.
struct ChooserCall {
  std::string kind;
  DialogDone done;
};

void on_chooser_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<ChooserCall> call(static_cast<ChooserCall*>(data));
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  const bool accepted = response == GTK_RESPONSE_ACCEPT;
  std::string answer;
  if (call->kind == "pickFolders") {
    std::vector<std::string> paths;
    if (accepted) {
      // Each filename is a newly allocated string that the caller owns; it is copied into paths
      // and then freed along with the list. A cancel leaves paths empty, so the answer is "[]".
      GSList* files = gtk_file_chooser_get_filenames(chooser);
      for (GSList* l = files; l; l = l->next) {
        paths.emplace_back(static_cast<char*>(l->data));
        g_free(l->data);
      }
      g_slist_free(files);
    }
    answer = json::compact([&](json::Compact& w) { json::string_array(w, paths); });
  } else {
    char* file = accepted ? gtk_file_chooser_get_filename(chooser) : nullptr;
    answer = json::compact([&](json::Compact& w) {
      if (file)
        json::string(w, file);
      else
        w.Null();
    });
    g_free(file);
  }
  // The native chooser's only reference, taken in run_dialog, is dropped here before the caller is
  // answered.
  g_object_unref(dialog);
  call->done(answer);
}

void on_confirm_response(GtkDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<DialogDone> done(static_cast<DialogDone*>(data));
  gtk_widget_destroy(GTK_WIDGET(dialog));
  (*done)(std::string(response == GTK_RESPONSE_OK ? "true" : "false"));
}

// The answer a test gave in advance for this kind of dialog, as the reply's JSON.
std::optional<std::string> scripted_answer(std::string_view kind) {
  // Only confirm, open and save have a variable, so pickFolders and unknown kinds are never
  // scripted.
  const char* variable = kind == "confirm" ? "BREVANTA_AUTOMATION_CONFIRM"
                         : kind == "open"  ? "BREVANTA_AUTOMATION_OPEN"
                         : kind == "save"  ? "BREVANTA_AUTOMATION_SAVE"
                                           : nullptr;
  const char* value = variable ? std::getenv(variable) : nullptr;
  if (!value || *value == '\0') return std::nullopt;
  const std::string_view text = value;
  // For open and save, the variable's text is the answer itself, written as a JSON string.
  if (kind != "confirm") return json::compact([&](json::Compact& w) { json::string(w, text); });
  if (text == "ok") return "true";
  if (text == "cancel") return "false";
  // Any other confirm text falls through to the real dialog.
  return std::nullopt;
}

}  // namespace

void run_dialog(GtkWindow* parent, const json::Value& request, bool automation, DialogDone done) {
  const std::string kind = member_text(request, "dialog");
  const std::string title = member_text(request, "title");
  if (automation) {
    if (auto scripted = scripted_answer(kind)) {
      done(*scripted);
      return;
    }
  }
  if (kind == "confirm") {
    GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING, GTK_BUTTONS_OK_CANCEL,
                                               "%s", member_text(request, "message").c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    g_signal_connect(dialog, "response", G_CALLBACK(on_confirm_response), new DialogDone(std::move(done)));
    gtk_widget_show(dialog);
    return;
  }
  GtkFileChooserAction action;
  const char* accept = "_Open";
  if (kind == "pickFolders") {
    action = GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
  } else if (kind == "open") {
    action = GTK_FILE_CHOOSER_ACTION_OPEN;
  } else if (kind == "save") {
    action = GTK_FILE_CHOOSER_ACTION_SAVE;
    accept = "_Save";
  } else {
    // An unknown kind answers with an error Result instead of JSON.
    done(fail("Unknown dialog " + kind));
    return;
  }
  GtkFileChooserNative* native = gtk_file_chooser_native_new(title.c_str(), parent, action, accept, "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  // Multiple selection is enabled only for folder picking, which matches the array answer in
  // on_chooser_response.
  if (kind == "pickFolders") gtk_file_chooser_set_select_multiple(chooser, TRUE);
  if (kind == "save") {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    const std::string name = member_text(request, "defaultName");
    if (!name.empty()) gtk_file_chooser_set_current_name(chooser, name.c_str());
  }
  add_filters(chooser, request);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
  auto* call = new ChooserCall{kind, std::move(done)};
  g_signal_connect(native, "response", G_CALLBACK(on_chooser_response), call);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

}  // namespace brevanta
