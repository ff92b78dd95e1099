#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "app/dispatch/command_answer.hpp"
#include "app/shell/core/background_jobs.hpp"
#include "app/shell/core/http_client.hpp"
#include "app/shell/core/platform_host.hpp"
#include "app/shell/core/shell_config.hpp"
#include "app/shell/core/updater.hpp"
#include "core/support/json.hpp"

namespace tavro::shell {

// One call of a page to a platform-service operation ("service|operation").
struct PlatformCall {
  std::string window;
  std::string operation;
  Json arguments;  // a JSON object
};

// The platform services in their registration order (file dialogs, shell open, link opener, HTTP
// client, updater, process) plus the shell's own application-details, event, web-view and window
// operations. Calls may answer later and from another thread.
class PlatformServices {
 public:
  // Requests of the HTTP client for the front-end are small JSON exchanges.
  static constexpr std::size_t kMaxFetchBodyBytes = 16u << 20;
  // A page cannot pile up unsent requests without bound.
  static constexpr std::size_t kMaxOpenFetches = 64;
  // Update offers kept for a later download or install; each check adds one.
  static constexpr std::size_t kMaxStoredOffers = 4;

  PlatformServices(const ShellConfig& config, PlatformHost& host, std::shared_ptr<HttpTransport> transport,
                   std::string target, std::string arch);
  ~PlatformServices();

  // False when no service has the operation.
  bool call(const PlatformCall& call, app::AnswerHandler reply);

  // The names of the registered services, in order.
  std::vector<std::string> service_names() const;
  // The page scripts of the services, in registration order.
  std::vector<std::string> page_scripts() const;

 private:
  using Handler = std::function<void(const PlatformCall&, app::AnswerHandler)>;
  struct Service {
    std::string name;
    std::string page_script;
    std::map<std::string, Handler, std::less<>> operations;
  };
  struct Fetch {
    HttpRequest request;
    std::optional<HttpResponse> response;
  };

  void register_service(Service service);
  Service dialog_service();
  Service shell_open_service();
  Service opener_service();
  Service http_service();
  Service updater_service();
  Service process_service();
  Service app_details_service();
  Service event_service();
  Service webview_service();
  Service window_service();

  void emit_channel(const PlatformCall& call, const Json& message);
  std::optional<std::uint64_t> store_fetch(Fetch fetch);

  const ShellConfig& config_;
  PlatformHost& host_;
  std::shared_ptr<HttpTransport> transport_;
  std::vector<Service> services_;
  std::mutex mutex_;
  std::uint64_t next_id_ = 1;
  std::map<std::uint64_t, Fetch> fetches_;
  std::map<std::uint64_t, std::vector<std::uint8_t>> bodies_;
  std::map<std::uint64_t, UpdateOffer> offers_;
  std::map<std::uint64_t, std::vector<std::uint8_t>> downloads_;
  std::set<std::string> dialog_windows_;  // windows with a dialog open
  std::unique_ptr<Updater> updater_;
  std::atomic<bool> stopping_{false};  // set when the shell closes: running transfers stop
  BackgroundJobs jobs_;  // last member: its threads end before the rest goes
};

}  // namespace tavro::shell
