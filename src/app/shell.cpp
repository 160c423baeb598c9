/*
 * Hosts the embedded pages in a WebKit view inside a GTK window and bridges them to the command
 * layer. Pages are served from a custom scheme, and messages from them arrive through a script
 * message handler, are parsed as JSON and go either to a command or to a native dialog. Each
 * answer is posted back onto the main loop and returned to the page there. Native events reach the
 * pages by evaluating a script. Navigation off the app origin, new windows and the context menu
 * are refused, and every callback points at the one static Shell that run_shell builds before
 * starting the GTK loop.
 */
#include "app/shell.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

#include "app/dialogs.hpp"
#include "app/gobject_ptr.hpp"
#include "app/page_assets.hpp"
#include "commands/dispatch.hpp"

namespace brevanta {
namespace {

// kHandler must match the "::brevanta" detail in the signal name connected in build_window, or
// page messages would reach no handler.
constexpr const char* kScheme = "brevanta";
constexpr std::string_view kOrigin = "brevanta://app/";
constexpr const char* kIndex = "brevanta://app/index.html";
constexpr const char* kHandler = "brevanta";

bool is_own_page(const char* uri) { return uri && std::string_view(uri).starts_with(kOrigin); }

// Runs a task on the default main context, so work finished on other threads touches GTK and
// WebKit only from there. The task is boxed on the heap and deleted by the destroy notify after
// its single run (G_SOURCE_REMOVE). Called from the thread that owns the context, GLib runs it
// before returning.
void post_to_main(Runtime::Task task) {
  auto* boxed = new Runtime::Task(std::move(task));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<Runtime::Task*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<Runtime::Task*>(data); });
}

// The runtime hands its completions to post_to_main; instance stays null when no window claim was
// taken.
struct Shell {
  std::unique_ptr<AppState> state;
  Runtime runtime{post_to_main};
  EmitEvent emit;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  bool automation = false;
  WindowInstance* instance = nullptr;
};

// --- the embedded pages ----------------------------------------------------

void serve_page_asset(WebKitURISchemeRequest* request, gpointer) {
  // A missing path is served as "/", which find_page_asset turns into the index page.
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto asset = find_page_asset(path ? path : "/");
  if (!asset) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found: %s", path ? path : "");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The stream and the response hold their own references, so the local ones and the asset's bytes
  // are dropped once the request is finished.
  GInputStream* stream = g_memory_input_stream_new_from_bytes(asset->bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(asset->bytes)));
  webkit_uri_scheme_response_set_content_type(response, asset->mime);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // Every served asset carries the same policy header, whatever its type.
  soup_message_headers_append(headers, "Content-Security-Policy", kContentSecurityPolicy);
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(asset->bytes);
}

// --- the bridge --------------------------------------------------------------

struct PendingReply {
  // The context is held so the reply value can still be built later on the main loop; the reply
  // reference taken in on_page_message is released once, in answer's task.
  GPtr<JSCContext> context;
  WebKitScriptMessageReply* reply;
};

// The answer is serialised on whatever thread calls this; only building the JS value, returning it
// and releasing the reply happen on the main loop.
void answer(PendingReply pending, const Answer& result) {
  std::string envelope = json::compact([&](json::Compact& w) {
    w.StartObject();
    write_answer(w, result);
    w.EndObject();
  });
  post_to_main([pending = std::move(pending), envelope = std::move(envelope)] {
    JSCValue* value = jsc_value_new_string(pending.context.get(), envelope.c_str());
    webkit_script_message_reply_return_value(pending.reply, value);
    g_object_unref(value);
    webkit_script_message_reply_unref(pending.reply);
  });
}

// Every branch returns TRUE, telling WebKit the reply will come later through answer.
gboolean on_page_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  PendingReply pending{GPtr<JSCContext>::ref(jsc_value_get_context(message)), webkit_script_message_reply_ref(reply)};
  // Only the embedded pages may talk to the native side.
  if (!is_own_page(webkit_web_view_get_uri(shell->view))) {
    answer(std::move(pending), fail("Refused: not an application page"));
    return TRUE;
  }
  // A message that is not a string is parsed as empty text, and anything that is not a JSON object
  // is refused as malformed.
  char* text = jsc_value_is_string(message) ? jsc_value_to_string(message) : nullptr;
  auto request = json::parse(text ? text : "");
  g_free(text);
  if (!request || !request->IsObject()) {
    answer(std::move(pending), fail("malformed request"));
    return TRUE;
  }
  // A string "cmd" sends the request to dispatch, with "args" re-serialised to compact JSON or
  // "{}" when absent; for example {"cmd":"scan"} runs "scan" with "{}". Any other object goes
  // whole to run_dialog.
  if (const auto cmd = request->FindMember("cmd"); cmd != request->MemberEnd() && cmd->value.IsString()) {
    const auto args = request->FindMember("args");
    // The whole name: one with a NUL inside must not run the command before it.
    std::string name(cmd->value.GetString(), cmd->value.GetStringLength());
    dispatch(shell->runtime, *shell->state, shell->emit, std::move(name),
             args == request->MemberEnd() ? "{}" : json::to_compact(args->value),
             [pending](const Answer& result) { answer(pending, result); });
    return TRUE;
  }
  run_dialog(GTK_WINDOW(shell->window), *request, shell->automation,
             [pending](const Result<std::string>& result) { answer(pending, result); });
  return TRUE;
}

// Builds window.__brevantaEvent("scan",{"n":1}) for name "scan" and payload {"n":1}; the guard
// makes the call a no-op while the page has not defined the hook. The payload is inserted as it
// stands, so it must already be JSON text, and the raw Shell pointer stays valid because the Shell
// is static.
void emit_to_pages(Shell* shell, std::string_view name, std::string payload) {
  std::string script = "window.__brevantaEvent&&window.__brevantaEvent(" +
                       json::compact([&](json::Compact& w) { json::string(w, name); }) + "," + payload + ")";
  post_to_main([shell, script = std::move(script)] {
    webkit_web_view_evaluate_javascript(shell->view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
  });
}

// --- walls ---------------------------------------------------------------------

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  // New windows are always refused; navigations pass only to the app origin; other decision types
  // return FALSE and get WebKit's default handling.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (!is_own_page(uri)) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
  }
  return FALSE;
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) {
  return TRUE;  // the pages draw their own menus
}

// --- automation ----------------------------------------------------------------

WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
  // A WebDriver session drives the existing view instead of opening another.
  return static_cast<Shell*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "Brevanta");
  webkit_application_info_set_version(info, 1, 0, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), data);
}

// --- window ----------------------------------------------------------------------

void build_window(Shell& shell, const ShellOptions& options) {
  WebKitWebContext* context = webkit_web_context_get_default();
  // The scheme is registered before kIndex is loaded; marking it secure and CORS-enabled lets the
  // pages act as a secure context and fetch from their own scheme.
  webkit_web_context_register_uri_scheme(context, kScheme, serve_page_asset, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
  if (options.automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), &shell);
  }

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-with-reply-received::brevanta", G_CALLBACK(on_page_message), &shell);
  // A null world name registers the handler in the default script world, where the pages run.
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kHandler, nullptr);

  shell.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                            content, "is-controlled-by-automation", options.automation, nullptr));
  // The view keeps its own reference to the content manager, so the local one is dropped.
  g_object_unref(content);
  WebKitSettings* settings = webkit_web_view_get_settings(shell.view);
  // Pages can neither open windows on their own nor open the inspector.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  g_signal_connect(shell.view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(shell.view, "context-menu", G_CALLBACK(on_context_menu), nullptr);

  gtk_window_set_default_icon_name("com.brevanta.app");  // the installed logo
  shell.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(shell.window, "main");
  gtk_window_set_title(GTK_WINDOW(shell.window), "Brevanta");
  gtk_window_set_default_size(GTK_WINDOW(shell.window), 1320, 840);
  GdkGeometry hints{};
  hints.min_width = 940;
  hints.min_height = 600;
  gtk_window_set_geometry_hints(GTK_WINDOW(shell.window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(GTK_WINDOW(shell.window), TRUE);
  gtk_container_add(GTK_CONTAINER(shell.window), GTK_WIDGET(shell.view));
  // Closing the window ends gtk_main, which is what lets run_shell return.
  g_signal_connect(shell.window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
}

// Another launch on the same config folder asked for the window.
gboolean on_raise_request(gint, GIOCondition, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  // The watch is installed only when an instance exists, so the pointer is set here; the window is
  // presented only when the request was answered, and the watch stays for later launches.
  if (shell->instance->answer_raise_request()) gtk_window_present(GTK_WINDOW(shell->window));
  return G_SOURCE_CONTINUE;
}

}  // namespace

Status run_shell(int argc, char** argv, const ShellOptions& options,
                 const std::function<std::unique_ptr<AppState>()>& setup) {
  // On failure the caller gets a Status error instead of an exit inside GTK.
  if (!gtk_init_check(&argc, &argv)) return fail("cannot open the display");
  static Shell shell;  // lives until the process ends; callbacks point at it
  shell.automation = options.automation;
  build_window(shell, options);
  // setup runs after the window is built but before the index loads, so the state exists before
  // any page can send a message.
  shell.state = setup();
  shell.emit = [](std::string_view name, std::string payload) { emit_to_pages(&shell, name, std::move(payload)); };
  webkit_web_view_load_uri(shell.view, kIndex);
  gtk_widget_show_all(shell.window);
  shell.instance = options.instance;
  // The raise-request watch is added after the window is shown, so gtk_window_present always has a
  // window to act on.
  if (shell.instance) g_unix_fd_add(shell.instance->socket_fd(), G_IO_IN, on_raise_request, &shell);
  gtk_main();
  // Reached only after the window's destroy signal has quit the loop.
  return {};
}

}  // namespace brevanta
