#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "app/shell/core/ipc_router.hpp"
#include "app/shell/core/piece_stream.hpp"
#include "app/shell/core/platform_host.hpp"
#include "app/shell/core/platform_services.hpp"
#include "app/shell/core/shell_config.hpp"

namespace tavro::shell {

// The desktop shell on GTK 4 and WebKitGTK: windows labelled "main" and "viewer-<uuid>", each showing
// the embedded front-end from app://localhost/, page calls routed by the invoke key and the web view
// they came from.
class DesktopShell final : public PlatformHost {
 public:
  // The origin every page of the application is served from.
  static constexpr const char* kOrigin = "app://localhost";

  DesktopShell(ShellConfig config, std::string invoke_key, CommandSink backend);
  ~DesktopShell() override;

  // Runs the event loop until the last window is closed. Answers the process status.
  int run();

  // PlatformHost
  void open_dialog(const std::string& window, const Json& options, std::function<void(Json)> done) override;
  void save_dialog(const std::string& window, const Json& options, std::function<void(Json)> done) override;
  Result<Unit, std::string> open_external(const std::string& address) override;
  Result<Unit, std::string> open_path(const std::string& path) override;
  Result<Unit, std::string> open_viewer_window() override;
  Result<Unit, std::string> close_window(const std::string& window) override;
  Result<Unit, std::string> print_window(const std::string& window) override;
  void restart() override;
  void emit(const std::string& window, const std::string& event, const Json& payload) override;
  Result<WaitForInstaller, std::string> run_installer(const std::string& file, const std::string& mode) override;
  std::string shell_version() const override;

 private:
  struct Window {
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
  };

  struct Signals;
  struct WindowLabel {
    DesktopShell* shell;
    std::string label;
  };

  void activate();
  WebKitWebView* create_automation_window();
  WebKitWebView* create_window(const WindowSettings& settings, bool for_automation);
  void forget_window(const std::string& label);
  std::string label_of(WebKitWebView* view) const;
  GtkWindow* window_of(const std::string& label) const;
  void handle_scheme_request(WebKitURISchemeRequest* request);
  void handle_ipc_request(WebKitURISchemeRequest* request, const std::string& name);
  void attach_file_drops(const std::string& label, GtkWindow* window);
  void start_automation(WebKitAutomationSession* session);
  void file_dialog(bool save, const std::string& window, const Json& options, std::function<void(Json)> done);

  ShellConfig config_;
  std::string invoke_key_;
  std::string bridge_script_;
  GtkApplication* application_ = nullptr;
  WebKitWebContext* context_ = nullptr;
  WebKitNetworkSession* network_session_ = nullptr;
  bool automation_ = false;
  std::map<std::string, Window> windows_;
  std::atomic<std::size_t> viewer_windows_{0};  // asked for or open; asked from any thread
  PlatformServices platform_;
  IpcRouter router_;
  PieceWriters piece_writers_;  // JSON answers given in pieces, passed to WebKit as they are written
};

}  // namespace tavro::shell
