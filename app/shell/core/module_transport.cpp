#include <mutex>
#include <utility>

#include "app/shell/core/curl_transport.hpp"
#include "core/support/module_loader.hpp"

// Present when the program links the network code itself.
extern "C" const tavro::shell::HttpModule* tavro_http_module() __attribute__((weak));

namespace tavro::shell {
namespace {

// Opens the network module and its transport with the first request, so that a shell that sends none
// never loads libcurl. A missing module fails each request with its text.
class ModuleTransport final : public HttpTransport {
 public:
  ModuleTransport(std::string ca_file, std::vector<std::string> connect_to)
      : ca_file_(std::move(ca_file)), connect_to_(std::move(connect_to)) {}

  Result<HttpResponse, std::string> perform(const HttpRequest& request, const HttpLimits& limits) override {
    std::shared_ptr<HttpTransport> transport;
    {
      std::lock_guard lock(mutex_);
      if (!transport_) {
        const auto module = module_table<HttpModule>(tavro_http_module, kHttpModuleFile, kHttpModuleEntry);
        if (!module) return fail(module.error());
        transport_ = (*module)->open_transport(ca_file_, connect_to_);
      }
      transport = transport_;
    }
    return transport->perform(request, limits);
  }

 private:
  const std::string ca_file_;
  const std::vector<std::string> connect_to_;
  std::mutex mutex_;
  std::shared_ptr<HttpTransport> transport_;
};

}  // namespace

std::shared_ptr<HttpTransport> make_curl_transport(std::string ca_file, std::vector<std::string> connect_to) {
  return std::make_shared<ModuleTransport>(std::move(ca_file), std::move(connect_to));
}

}  // namespace tavro::shell
