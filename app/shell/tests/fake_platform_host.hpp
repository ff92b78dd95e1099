/*
 * Turns requests to the host into text lines kept in call order, such as "close main", which a
 * test reads back through calls(). Nothing touches the desktop and callers are answered at once,
 * except that open dialogs can be held back until the test runs their stored callbacks. The mutex
 * guards the recorded lines, while dialog_answer and hold_dialogs are plain fields to set before
 * the calls that read them.
 */
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "app/shell/core/platform_host.hpp"

namespace tavro::shell::testing {

// Records what the platform services asked of the host; dialogs answer the scripted value.
class FakePlatformHost final : public PlatformHost {
 public:
  void open_dialog(const std::string& window, const Json& options, std::function<void(Json)> done) override {
    (void)note("open " + window + " " + dump_json(options));
    if (hold_dialogs) {
      // note() has released the mutex by now; it is not recursive, so holding it across that call
      // would deadlock.
      std::lock_guard lock(mutex_);
      held_dialogs.push_back(std::move(done));
      return;
    }
    // Runs on the caller's thread and outside the lock, so the callback may call this host again.
    done(dialog_answer);
  }
  void save_dialog(const std::string& window, const Json& options, std::function<void(Json)> done) override {
    (void)note("save " + window + " " + dump_json(options));
    done(dialog_answer);
  }
  Result<Unit, std::string> open_external(const std::string& address) override { return note("external " + address); }
  Result<Unit, std::string> open_path(const std::string& path) override { return note("path " + path); }
  Result<Unit, std::string> open_viewer_window() override { return note("viewer"); }
  Result<Unit, std::string> close_window(const std::string& window) override { return note("close " + window); }
  Result<Unit, std::string> print_window(const std::string& window) override { return note("print " + window); }
  void restart() override { (void)note("restart"); }
  void emit(const std::string& window, const std::string& event, const Json& payload) override {
    (void)note("emit " + window + " " + event + " " + dump_json(payload));
  }
  Result<WaitForInstaller, std::string> run_installer(const std::string& file, const std::string& mode) override {
    (void)note("install " + file + " " + mode);
    // The wait step does nothing, so the installer counts as finished as soon as it is waited for.
    return WaitForInstaller([] {});
  }
  std::string shell_version() const override { return "fake"; }

  // Returns a copy, so a test can compare it while other threads still add lines.
  std::vector<std::string> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  Json dialog_answer = nullptr;
  // When set, open dialogs stay open until the test answers the callbacks kept here.
  bool hold_dialogs = false;
  std::vector<std::function<void(Json)>> held_dialogs;

 private:
  Result<Unit, std::string> note(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
    return Unit{};
  }
  std::mutex mutex_;
  std::vector<std::string> calls_;
};

}  // namespace tavro::shell::testing
