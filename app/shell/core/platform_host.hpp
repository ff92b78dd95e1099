#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "core/support/json.hpp"
#include "core/support/result.hpp"

namespace tavro::shell {

// Viewer windows open at once at most: a page cannot exhaust the desktop with windows.
inline constexpr std::size_t kMaxViewerWindows = 16;

// Waits until a started installer has ended.
using WaitForInstaller = std::function<void()>;

// What differs between the desktop shell and the loopback test host: the native dialogs, handing an
// address to the system, windows, printing, restart and the installer. Dialog answers may come later,
// on any thread.
class PlatformHost {
 public:
  virtual ~PlatformHost() = default;

  // options: {multiple, filters: [{name, extensions}], defaultPath, title}. Answers a path, a list of
  // paths or null when cancelled.
  virtual void open_dialog(const std::string& window, const Json& options, std::function<void(Json)> done) = 0;
  // Answers a path or null; overwriting an existing file is confirmed by the dialog.
  virtual void save_dialog(const std::string& window, const Json& options, std::function<void(Json)> done) = 0;
  // An address that passed the shell-open rule, for the system's default handler.
  virtual Result<Unit, std::string> open_external(const std::string& address) = 0;
  // An existing local file, for its default application.
  virtual Result<Unit, std::string> open_path(const std::string& path) = 0;
  // Refused when kMaxViewerWindows viewer windows are open.
  virtual Result<Unit, std::string> open_viewer_window() = 0;
  virtual Result<Unit, std::string> close_window(const std::string& window) = 0;
  virtual Result<Unit, std::string> print_window(const std::string& window) = 0;
  virtual void restart() = 0;
  // Sends an event to one window, or to every window when window is empty.
  virtual void emit(const std::string& window, const std::string& event, const Json& payload) = 0;
  // Starts the installer; on success, the way to wait for its end.
  virtual Result<WaitForInstaller, std::string> run_installer(const std::string& file, const std::string& mode) = 0;
  // The name and version of the shell and its web view.
  virtual std::string shell_version() const = 0;
};

}  // namespace tavro::shell
