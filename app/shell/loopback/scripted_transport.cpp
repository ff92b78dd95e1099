#include "app/shell/loopback/scripted_transport.hpp"

namespace tavro::shell {

ScriptedTransport::ScriptedTransport(std::function<void(const HttpRequest&)> on_request)
    : on_request_(std::move(on_request)) {}

void ScriptedTransport::script(const std::string& url, HttpResponse response) {
  std::lock_guard lock(mutex_);
  answers_[url] = std::move(response);
}

Result<HttpResponse, std::string> ScriptedTransport::perform(const HttpRequest& request, const HttpLimits& limits) {
  on_request_(request);
  HttpResponse response;
  {
    std::lock_guard lock(mutex_);
    auto found = answers_.find(request.url);
    if (found == answers_.end()) return fail("no network in the loopback host: " + request.url);
    response = found->second;
  }
  if (response.body.size() > limits.max_body_bytes)
    return fail("response body larger than " + std::to_string(limits.max_body_bytes) + " bytes");
  if (limits.on_progress && !response.body.empty()) limits.on_progress(response.body.size(), response.body.size());
  return response;
}

}  // namespace tavro::shell
