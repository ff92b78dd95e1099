/*
 * Stands in for the network in tests: answers are entered by address beforehand, and perform()
 * logs the request, looks up its exact url and applies the body limit and the progress report. No
 * lock guards the log or the table, so a test must not touch them while another thread performs a
 * request.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

#include "app/shell/core/http_client.hpp"

namespace tavro::shell::testing {

// Answers requests from a table by address and records every request it was given.
class FakeHttpTransport final : public HttpTransport {
 public:
  void answer(const std::string& url, HttpResponse response) { answers_[url] = std::move(response); }

  Result<HttpResponse, std::string> perform(const HttpRequest& request, const HttpLimits& limits) override {
    // Recorded before the lookup, so requests that end in an error are counted too.
    requests.push_back(request);
    auto found = answers_.find(request.url);
    if (found == answers_.end()) return fail("no answer for " + request.url);
    if (found->second.body.size() > limits.max_body_bytes) return fail(std::string("response body too large"));
    if (limits.on_progress && !found->second.body.empty())
      limits.on_progress(found->second.body.size(), found->second.body.size());
    return found->second;
  }

  std::vector<HttpRequest> requests;

 private:
  std::map<std::string, HttpResponse> answers_;
};

inline HttpResponse redirect_to(long status, const std::string& location) {
  return HttpResponse{status, "", {{"Location", location}}, {}};
}

inline HttpResponse ok_text(const std::string& text) {
  return HttpResponse{200, "", {}, std::vector<std::uint8_t>(text.begin(), text.end())};
}

}  // namespace tavro::shell::testing
