#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "app/shell/core/http_client.hpp"

namespace tavro::shell {

// The loopback host's network: answers what the tests scripted for an address, and passes every other
// request to the tests' own network (their HTTPS stand-ins) or, without one, fails it, so that browser
// tests never leave the machine. Each request is reported to on_request.
class ScriptedTransport final : public HttpTransport {
 public:
  ScriptedTransport(std::function<void(const HttpRequest&)> on_request, std::shared_ptr<HttpTransport> network);

  void script(const std::string& url, HttpResponse response);
  Result<HttpResponse, std::string> perform(const HttpRequest& request, const HttpLimits& limits) override;

 private:
  std::function<void(const HttpRequest&)> on_request_;
  std::shared_ptr<HttpTransport> network_;
  std::mutex mutex_;
  std::map<std::string, HttpResponse> answers_;
};

}  // namespace tavro::shell
