#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tavro::shell::testing {

struct PlainResponse {
  long status = 0;  // 0 when the request could not be made
  std::string body;
  std::string content_type;
};

// A plain HTTP request to a local test server (no scope rules: tests only).
PlainResponse plain_http(const std::string& method, const std::string& url,
                         const std::vector<std::pair<std::string, std::string>>& headers = {},
                         const std::string& body = "", long timeout_seconds = 60);

}  // namespace tavro::shell::testing
