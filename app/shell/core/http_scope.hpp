#pragma once

#include <string>
#include <string_view>

namespace tavro::shell {

// The addresses an HTTP client may reach: HTTPS on one host (default port), any path; or HTTPS on any
// host, for downloads whose content is verified afterwards.
class HttpScope {
 public:
  explicit HttpScope(std::string host) : host_(std::move(host)) {}
  static HttpScope any_https_host() { return HttpScope(std::string(kAnyHost)); }

  bool allows(std::string_view url) const;
  const std::string& host() const { return host_; }

 private:
  static constexpr std::string_view kAnyHost = "*";
  std::string host_;
};

}  // namespace tavro::shell
