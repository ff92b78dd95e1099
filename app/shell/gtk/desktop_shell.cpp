/*
 * Runs the GTK main loop and shows the embedded pages in web views. run() enters the loop, which
 * calls activate(); that prepares one web context and network session, which create_window then
 * gives to the windows it builds. Windows are kept in windows_ under their label until their
 * destroy signal reaches forget_window. emit, open_viewer_window and close_window may be called
 * off the main thread, so they queue their GTK work with post_to_main. Under automation activate()
 * opens no window and waits for the driver's session to ask for one.
 */
#include "app/shell/gtk/desktop_shell.hpp"

#include <cstdlib>

#include "app/shell/core/page_address.hpp"
#include "app/shell/core/page_scripts.hpp"
#include "app/shell/gtk/callback_guard.hpp"
#include "app/shell/gtk/main_thread.hpp"
#include "app/shell/core/platform_names.hpp"
#include "app/state/document_id.hpp"

namespace tavro::shell {

namespace {

// The environment switch that lets WebKitWebDriver drive the application (end-to-end tests); such a
// run makes no requests to outside services. Only builds configured for tests obey it.
constexpr const char* kAutomationVariable = "TAVRO_AUTOMATION";

bool automation_requested() {
#if TAVRO_ALLOW_AUTOMATION
  const char* value = std::getenv(kAutomationVariable);
  // Only the exact text "1" counts: an unset variable, "true" or "01" leaves automation off.
  return value && std::string_view(value) == "1";
#else
  return false;
#endif
}

// The setting that names the certificate authorities the HTTP client and the updater trust instead of
// the system's (a test's HTTPS stand-in).
constexpr const char* kCaFileVariable = "TAVRO_HTTP_CA_FILE";

std::string ca_file_setting() {
  const char* value = std::getenv(kCaFileVariable);
  // getenv gives null for an unset variable, and a string must not be built from null.
  return value ? value : "";
}

// Makes the configured icon the windows' icon: GTK 4 takes window icons from the icon theme only, so
// the pixels go, as <identifier>.png, into a folder of the runtime directory added to its search path.
void install_window_icon(const ShellConfig& config) {
  const std::string folder = std::string(g_get_user_runtime_dir()) + "/tavro2d-icons";
  g_mkdir_with_parents(folder.c_str(), 0700);
  GBytes* pixels = g_bytes_new(config.icon.data(), config.icon.size());
  // The icon must hold 16 rows of 16 pixels of 4 bytes: a row takes 64 bytes, the whole 1024. The
  // texture keeps its own reference to the pixels, so the one held here can go at once.
  GdkTexture* texture = gdk_memory_texture_new(16, 16, GDK_MEMORY_R8G8B8A8, pixels, 16 * 4);
  g_bytes_unref(pixels);
  const std::string file = folder + "/" + config.product.identifier + ".png";
  const bool saved = gdk_texture_save_to_png(texture, file.c_str());
  g_object_unref(texture);
  // A failed save is not fatal: the windows just go without this icon.
  if (!saved) return;
  // The theme finds an icon by its file name without the ending, so the name set below has to
  // match the PNG's.
  gtk_icon_theme_add_search_path(gtk_icon_theme_get_for_display(gdk_display_get_default()), folder.c_str());
  gtk_window_set_default_icon_name(config.product.identifier.c_str());
}

// The pages need no network: every request of the web view goes to this proxy, where nothing listens
// (port 1 of the loopback interface), so it fails whatever the page asks for.
constexpr const char* kNoRouteProxy = "http://127.0.0.1:1";

// TRUE tells WebKit that the decision was made here, FALSE leaves it to WebKit's default handling.
// New windows are refused whatever their address, navigation is refused outside the application's
// origin, and response decisions are left alone.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (is_application_page(DesktopShell::kOrigin, uri ? uri : "")) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

}  // namespace

// Signal handlers that need the shell's private members.
struct DesktopShell::Signals {
  static void automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer shell) {
    guard_callback("automation-started", [&] { static_cast<DesktopShell*>(shell)->start_automation(session); });
  }
  static WebKitWebView* create_web_view(WebKitAutomationSession*, gpointer shell) {
    return guard_callback(
        "create-web-view", [&] { return static_cast<DesktopShell*>(shell)->create_automation_window(); },
        static_cast<WebKitWebView*>(nullptr));
  }
  // The shell comes as the first argument because run() connects this handler swapped.
  static void activate(gpointer shell) {
    guard_callback("activate", [&] { static_cast<DesktopShell*>(shell)->activate(); });
  }
  // The data belongs to the signal connection made in create_window and is freed with it, so it is
  // still valid during this call.
  static void window_destroyed(GtkWidget*, gpointer data) {
    guard_callback("destroy", [&] {
      auto* window = static_cast<WindowLabel*>(data);
      window->shell->forget_window(window->label);
    });
  }
};

// Members are initialised in the order the header declares them, not the order written here. The
// bridge script reads invoke_key_, platform_ reads config_ and automation_, and router_ takes
// platform_, so those declarations must stay ahead of their users.
DesktopShell::DesktopShell(ShellConfig config, std::string invoke_key, CommandSink backend)
    : config_(std::move(config)),
      invoke_key_(std::move(invoke_key)),
      bridge_script_(fill_ipc_bridge(kPlatformTarget, invoke_key_, "", false)),
      automation_(automation_requested()),
      platform_(config_, *this,
                automation_ ? make_offline_transport("no network under automation") : make_curl_transport(ca_file_setting()),
                kPlatformTarget, kPlatformArch),
      router_(invoke_key_, config_.grant, platform_, std::move(backend)) {
  // WebKit's remote inspector would let any local process into the pages; WebKitWebDriver drives a
  // test build through it, so only an automated run keeps the switches. They go before WebKit starts
  // its processes, which inherit the environment.
  if (!automation_)
    for (const char* name : {"WEBKIT_INSPECTOR_SERVER", "WEBKIT_INSPECTOR_HTTP_SERVER"}) unsetenv(name);
}

// The pointers stay null when run() or activate() never ran, hence the checks. References are
// dropped in the reverse of the order in which they were taken.
DesktopShell::~DesktopShell() {
  if (network_session_) g_object_unref(network_session_);
  if (context_) g_object_unref(context_);
  if (application_) g_object_unref(application_);
}

int DesktopShell::run() {
  // Has to come before the loop runs: activate() checks its thread against the one recorded here,
  // and post_to_main drops work until then.
  main_loop_started();
  application_ = gtk_application_new(config_.product.identifier.c_str(), G_APPLICATION_NON_UNIQUE);
  g_signal_connect_swapped(application_, "activate", G_CALLBACK(Signals::activate), this);
  // The command line is not the application's business: documents come through dialogs and drops.
  int status = g_application_run(G_APPLICATION(application_), 0, nullptr);
  // From here on queued work is dropped, so closures that hold this shell do not run after the
  // loop.
  main_loop_ended();
  return status;
}

void DesktopShell::activate() {
  expect_main_thread();
  install_window_icon(config_);
  context_ = webkit_web_context_new();
  network_session_ = webkit_network_session_get_default();  // persistent: local storage outlives the run
  // The default session is returned without a reference for the caller; this one balances the
  // unref in the destructor.
  g_object_ref(network_session_);
  WebKitNetworkProxySettings* no_route = webkit_network_proxy_settings_new(kNoRouteProxy, nullptr);
  webkit_network_session_set_proxy_settings(network_session_, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, no_route);
  webkit_network_proxy_settings_free(no_route);
  webkit_web_context_register_uri_scheme(
      context_, "app",
      [](WebKitURISchemeRequest* request, gpointer self) {
        guard_callback("app:// request", [&] { static_cast<DesktopShell*>(self)->handle_scheme_request(request); });
      },
      this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, "app");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "app");

  if (automation_) {
    webkit_web_context_set_automation_allowed(context_, TRUE);
    g_signal_connect(context_, "automation-started", G_CALLBACK(Signals::automation_started), this);
    // An application with neither a window nor a hold ends as soon as activation is over; the hold
    // keeps the loop alive until the driver connects.
    g_application_hold(G_APPLICATION(application_));
    return;
  }
  create_window(config_.main_window, false);
}

void DesktopShell::start_automation(WebKitAutomationSession* session) {
  expect_main_thread();
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, config_.product.name.c_str());
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(Signals::create_web_view), this);
}

// The first request gets the main window, and so does a later one if that window has been closed
// meanwhile; otherwise a viewer opens. The viewer is counted here because forget_window subtracts
// one for each label it removes that starts with "viewer-".
WebKitWebView* DesktopShell::create_automation_window() {
  if (!windows_.contains(config_.main_window.label)) return create_window(config_.main_window, true);
  ++viewer_windows_;
  return create_window(viewer_window_settings(config_.product, "viewer-" + app::new_uuid_v4()), true);
}

WebKitWebView* DesktopShell::create_window(const WindowSettings& settings, bool for_automation) {
  expect_main_thread();
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // A null-terminated list: the scripts, which carry the invoke key, go only into pages of the
  // application's origin, and below only into the top frame.
  const char* const allowed[] = {"app://localhost/*", nullptr};
  // The bridge is added first so that it is in place before the platform's page scripts run.
  std::vector<std::string> scripts{bridge_script_};
  for (std::string& script : platform_.page_scripts()) scripts.push_back(std::move(script));
  for (const std::string& source : scripts) {
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowed, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }

  // These properties can be set only while the view is being constructed, so g_object_new is used
  // rather than setters afterwards. The view takes its own reference to the content manager.
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "network-session",
                                            network_session_, "user-content-manager", content,
                                            "is-controlled-by-automation", for_automation ? TRUE : FALSE, nullptr));
  g_object_unref(content);
  WebKitSettings* web_settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_developer_extras(web_settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(web_settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(web_settings, FALSE);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);

  GtkWidget* window = gtk_application_window_new(application_);
  gtk_window_set_title(GTK_WINDOW(window), settings.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), settings.width, settings.height);
  gtk_window_set_resizable(GTK_WINDOW(window), settings.resizable);
  gtk_window_set_decorated(GTK_WINDOW(window), settings.decorations);
  // The minimum size is asked of the view, since a window cannot shrink below what its child
  // requests.
  gtk_widget_set_size_request(GTK_WIDGET(view), settings.min_width, settings.min_height);
  gtk_window_set_child(GTK_WINDOW(window), GTK_WIDGET(view));

  std::string label = settings.label;
  windows_[label] = Window{GTK_WINDOW(window), view};
  // The label is copied to the heap for the handler; the closure's notify function deletes it when
  // the connection goes away.
  g_signal_connect_data(window, "destroy", G_CALLBACK(Signals::window_destroyed), new WindowLabel{this, label},
                        [](gpointer data, GClosure*) { delete static_cast<WindowLabel*>(data); }, GConnectFlags(0));
  if (settings.file_drops) attach_file_drops(label, GTK_WINDOW(window));

  std::string page = std::string(kOrigin) + "/" + settings.page;
  // An automated view is left blank, as the driver does the navigating.
  if (!for_automation) webkit_web_view_load_uri(view, page.c_str());
  gtk_window_present(GTK_WINDOW(window));
  gtk_widget_grab_focus(GTK_WIDGET(view));
  return view;
}

// The count drops only if the label was really removed, so a repeated call cannot free a viewer's
// place twice. The main window never counts.
void DesktopShell::forget_window(const std::string& label) {
  if (windows_.erase(label) == 1 && label.starts_with("viewer-")) --viewer_windows_;
}

// Answers an empty label for a view that is not in windows_, for instance once its window is
// destroyed.
std::string DesktopShell::label_of(WebKitWebView* view) const {
  for (const auto& [label, window] : windows_)
    if (window.view == view) return label;
  return {};
}

GtkWindow* DesktopShell::window_of(const std::string& label) const {
  auto found = windows_.find(label);
  return found == windows_.end() ? nullptr : found->second.window;
}

// The script is built on the calling thread and copied into the queued work. Event "saved" with
// payload 3 becomes a call of __deliver("saved", 3); a page without the bridge skips it. An empty
// window name means all windows.
void DesktopShell::emit(const std::string& window, const std::string& event, const Json& payload) {
  std::string script = "window.__TAVRO_IPC__ && window.__TAVRO_IPC__.__deliver(" + dump_json(Json(event)) + ", " +
                       dump_json(payload) + ");";
  post_to_main([this, window, script] {
    expect_main_thread();
    for (const auto& [label, entry] : windows_) {
      if (!window.empty() && label != window) continue;
      webkit_web_view_evaluate_javascript(entry.view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                          nullptr);
    }
  });
}

Result<Unit, std::string> DesktopShell::open_viewer_window() {
  // The place is taken before the limit is checked, so two threads cannot both get the last one.
  // With a limit of 4 and 3 taken, two callers count 4 and 5: the first goes on, the second gives
  // its place back.
  if (++viewer_windows_ > kMaxViewerWindows) {
    --viewer_windows_;
    return fail("at most " + std::to_string(kMaxViewerWindows) + " viewer windows can be open");
  }
  // Success means that the window is queued, not yet open. Its place stays taken until
  // forget_window returns it.
  post_to_main([this] {
    create_window(viewer_window_settings(config_.product, "viewer-" + app::new_uuid_v4()), false);
  });
  return Unit{};
}

Result<Unit, std::string> DesktopShell::close_window(const std::string& window) {
  // The label is looked up when the work runs, since the window may have gone by then and windows_
  // belongs to the main thread. An unknown label is no error.
  post_to_main([this, window] {
    expect_main_thread();
    if (GtkWindow* found = window_of(window)) gtk_window_close(found);
  });
  return Unit{};
}

std::string DesktopShell::shell_version() const {
  // These calls report the WebKitGTK library that is loaded at run time, not the headers used for
  // the build.
  return "tavro-shell/1.0 WebKitGTK/" + std::to_string(webkit_get_major_version()) + "." +
         std::to_string(webkit_get_minor_version()) + "." + std::to_string(webkit_get_micro_version());
}

}  // namespace tavro::shell
