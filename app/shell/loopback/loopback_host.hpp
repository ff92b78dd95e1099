#pragma once

#include <condition_variable>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/core/ipc_router.hpp"
#include "app/shell/core/piece_stream.hpp"
#include "app/shell/core/platform_host.hpp"
#include "app/shell/core/platform_services.hpp"
#include "app/shell/core/shell_config.hpp"
#include "app/shell/loopback/http_server.hpp"
#include "app/shell/loopback/scripted_transport.hpp"

namespace tavro::shell {

// The shell's dispatcher, assets and platform services over HTTP on 127.0.0.1, for browser tests.
// Only the test harness learns the invoke key and the control token (main prints them). A page gets
// the IPC bridge only when it was loaded from a launch address: "/?launch=<secret>" with a one-time
// secret, spent by that load, whose page then fetches /__tavro/page.js once with the window token the
// host put in it. Any other load, by a browser or another local process, gets the page without a
// bridge, no window token and no key. Calls need the invoke key, the host's own Host and Origin, and a
// window token. Nothing leaves the machine: dialogs, shell open, restart, the installer and the network
// are answered by what the tests post, with the header X-Tavro-Control, to
//   POST /__control/launch    {window}                                a launch address {url} for a page
//                                                                     of that window (default "main")
//   POST /__control/dialog    {answers: [path | [paths] | null, ...]}  next dialog answers (none: cancel)
//   POST /__control/installer {ok, error}                             the installer's answer
//   POST /__control/http      {url, status, body, headers}            an answer of the network
//   POST /__control/window    {label}                                 a window label pages may use
//   POST /__control/emit      {window, event, payload}                an event to one or every window
//   GET  /__control/log       what was asked: dialogs, shellOpen, openPath, restarts, installs, http,
//                             windows, closed, printed
class LoopbackHost final : public PlatformHost {
 public:
  // A waiting event request is answered empty after this, so that it never outlives its page long.
  static constexpr std::chrono::seconds kEventWait{20};

  // network answers the HTTP requests the tests did not script (none: they fail).
  LoopbackHost(ShellConfig config, std::string invoke_key, std::string control_token, CommandSink backend,
               std::shared_ptr<HttpTransport> network = nullptr);
  ~LoopbackHost() override;

  Result<std::string, std::string> start();  // answers the base address
  void stop();

  // A one-time address that loads the page with the bridge as the window label (a known one).
  Result<std::string, std::string> new_launch_url(const std::string& label = "main");

  // A viewer window for open_new_window: a new label, recorded for the tests.
  void add_viewer_window();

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
  void handle(ServerRequest request, std::function<void(ServerResponse)> respond);
  void handle_ipc(const ServerRequest& request, const std::string& name, std::function<void(ServerResponse)> respond);
  void handle_events(const std::string& window, std::function<void(ServerResponse)> respond);
  // Answers waiting event requests whose window has events, or whose wait is over; all of them when
  // stopping. Called with mutex_ held; the answers are sent by the caller once it is released.
  std::vector<std::function<void()>> take_answerable_waiters(bool all);
  void answer_expired_waiters();
  ServerResponse handle_control(const ServerRequest& request);
  ServerResponse serve_page_asset(const ServerRequest& request);
  bool same_origin(const ServerRequest& request) const;
  std::string window_of_token(const std::string& token) const;
  std::string new_window_token(const std::string& label);
  std::optional<std::string> spend_launch_secret(const std::string& secret);
  bool spend_bridge_token(const std::string& token);
  bool knows_window(const std::string& label) const;
  void record(const std::string& kind, Json entry);
  Json scripted_dialog_answer(const std::string& kind, const Json& options);

  ShellConfig config_;
  std::string invoke_key_;
  std::string control_token_;
  std::string origin_;
  std::string host_;
  std::shared_ptr<ScriptedTransport> transport_;
  PlatformServices platform_;
  IpcRouter router_;
  LoopbackServer server_;
  // JSON answers given in pieces, sent as they are written; shared with answers that come after a stop.
  std::shared_ptr<PieceWriters> piece_writers_ = std::make_shared<PieceWriters>();

  mutable std::mutex mutex_;
  struct EventWaiter {
    std::string window;
    std::chrono::steady_clock::time_point until;
    std::function<void(ServerResponse)> respond;
  };
  std::condition_variable waiters_changed_;
  bool stopping_ = false;
  std::list<EventWaiter> event_waiters_;
  std::thread event_timer_;  // answers event requests whose wait is over
  std::map<std::string, std::string> window_tokens_;  // token -> label
  std::map<std::string, std::string> launch_secrets_;  // unspent secret -> label
  std::set<std::string> unserved_bridges_;             // window tokens whose bridge is still to fetch
  std::map<std::string, std::deque<Json>> events_;    // label -> waiting events
  std::deque<Json> dialog_answers_;
  Json installer_answer_ = Json{{"ok", true}};
  Json log_ = Json::object();
};

}  // namespace tavro::shell
