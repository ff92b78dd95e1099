#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/shell/core/http_scope.hpp"
#include "core/support/result.hpp"

namespace tavro::shell {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  HttpHeaders headers;
  std::vector<std::uint8_t> body;
};

struct HttpResponse {
  long status = 0;
  std::string url;  // the address that answered, after redirects
  HttpHeaders headers;
  std::vector<std::uint8_t> body;
};

struct HttpLimits {
  std::chrono::seconds connect_timeout{15};
  std::chrono::seconds total_timeout{60};
  std::size_t max_body_bytes = 16u << 20;
  // Called with the bytes of each received piece and the announced total (0 when unknown).
  std::function<void(std::size_t piece, std::size_t total)> on_progress;
  // When set and true, a running transfer stops (the shell is closing).
  const std::atomic<bool>* cancel = nullptr;
};

// One request and its answer, never following a redirect; certificates are always checked.
class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  virtual Result<HttpResponse, std::string> perform(const HttpRequest& request, const HttpLimits& limits) = 0;
};

// The libcurl transport: HTTPS only, peer and host verification on; certificates are checked against
// ca_file when one is given (tests use HTTPS stand-ins), else against the system's store.
// connect_to entries ("host:port:connect-host:connect-port") send a host's requests elsewhere, with
// the same name checked against the certificate: a test's HTTPS stand-in of a real service.
std::shared_ptr<HttpTransport> make_curl_transport(std::string ca_file = {}, std::vector<std::string> connect_to = {});
// A transport that fails every request with the reason given, for runs that must not leave the machine.
std::shared_ptr<HttpTransport> make_offline_transport(std::string reason);

// Why a request from a page may not be sent, before any byte goes out: a method other than GET and
// POST, a header with CR, LF, NUL or ':' in it, or one the transport sets itself (Host, Content-Length,
// Transfer-Encoding, Connection, Upgrade, TE, Proxy-*), which a page could use to smuggle a request.
std::optional<std::string> request_refusal(const HttpRequest& request);

// Sends requests inside a scope, following redirects only while every hop stays inside it; refuses
// what request_refusal refuses.
class HttpClient {
 public:
  // Redirect chains longer than this are refused; real services redirect once or twice.
  static constexpr int kMaxRedirects = 5;

  HttpClient(HttpScope scope, std::shared_ptr<HttpTransport> transport, HttpLimits limits = {});

  Result<HttpResponse, std::string> send(HttpRequest request) const;
  const HttpScope& scope() const { return scope_; }

 private:
  HttpScope scope_;
  std::shared_ptr<HttpTransport> transport_;
  HttpLimits limits_;
};

// The value of a header, compared without case; empty when absent.
std::string header_value(const HttpHeaders& headers, std::string_view name);

}  // namespace tavro::shell
