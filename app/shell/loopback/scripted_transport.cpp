/*
 * Looks each request up in a table of scripted answers keyed by the exact address, then falls back
 * to the network given at construction, or to an error when that is null. One mutex guards the
 * table, so answers can be scripted while requests run.
 */
#include "app/shell/loopback/scripted_transport.hpp"

#include <optional>

namespace tavro::shell {

ScriptedTransport::ScriptedTransport(std::function<void(const HttpRequest&)> on_request,
                                     std::shared_ptr<HttpTransport> network)
    : on_request_(std::move(on_request)), network_(std::move(network)) {}

void ScriptedTransport::script(const std::string& url, HttpResponse response) {
  std::lock_guard lock(mutex_);
  answers_[url] = std::move(response);
}

Result<HttpResponse, std::string> ScriptedTransport::perform(const HttpRequest& request, const HttpLimits& limits) {
  on_request_(request);
  std::optional<HttpResponse> scripted;
  {
    // The answer is copied out, so it serves repeated requests and the lock is not held during the
    // network call or the progress callback.
    std::lock_guard lock(mutex_);
    auto found = answers_.find(request.url);
    if (found != answers_.end()) scripted = found->second;
  }
  if (!scripted) {
    if (network_) return network_->perform(request, limits);
    return fail("no network in the loopback host: " + request.url);
  }
  HttpResponse response = std::move(*scripted);
  if (response.body.size() > limits.max_body_bytes)
    return fail("response body larger than " + std::to_string(limits.max_body_bytes) + " bytes");
  if (limits.on_progress && !response.body.empty()) limits.on_progress(response.body.size(), response.body.size());
  return response;
}

}  // namespace tavro::shell
