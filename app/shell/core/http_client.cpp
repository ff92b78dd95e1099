/*
 * Sends a request through a transport and follows redirects itself. The method and headers are
 * checked once, then the URL is checked against the scope before each hop, so the transport is not
 * called for a URL outside it. This relies on the transport handing redirect responses back
 * instead of following them.
 */
#include "app/shell/core/http_client.hpp"

#include <strings.h>

#include <algorithm>

#include "app/shell/core/url_parts.hpp"
#include "core/support/lower_case.hpp"

namespace tavro::shell {

namespace {

bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Stands in for a network transport: every request that passes the client's checks fails with the
// same reason.
class OfflineTransport final : public HttpTransport {
 public:
  explicit OfflineTransport(std::string reason) : reason_(std::move(reason)) {}
  Result<HttpResponse, std::string> perform(const HttpRequest&, const HttpLimits&) override { return fail(reason_); }

 private:
  std::string reason_;
};

}  // namespace

std::shared_ptr<HttpTransport> make_offline_transport(std::string reason) {
  return std::make_shared<OfflineTransport>(std::move(reason));
}

// Returns the reason for refusing a request, or no value when it may go out. Methods are compared
// exactly, so "get" is refused.
std::optional<std::string> request_refusal(const HttpRequest& request) {
  if (request.method != "GET" && request.method != "POST") return "request method not allowed: " + request.method;
  static constexpr std::string_view kTransportHeaders[] = {"host", "content-length", "transfer-encoding",
                                                           "connection", "upgrade", "te"};
  auto bad = [](char c) { return c == '\r' || c == '\n' || c == '\0'; };
  for (const auto& [name, value] : request.headers) {
    // A line break would start a new header line, and a colon would end the name early: "host: a"
    // as a name would not match the list below and yet be sent as host.
    if (name.empty() || std::any_of(name.begin(), name.end(), bad) || std::any_of(value.begin(), value.end(), bad) ||
        name.find(':') != std::string::npos)
      return std::string("request headers are not valid");
    const std::string lower = ascii_lower(name);
    if (lower.starts_with("proxy-") ||
        std::find(std::begin(kTransportHeaders), std::end(kTransportHeaders), lower) != std::end(kTransportHeaders))
      return "request header not allowed: " + name;
  }
  return std::nullopt;
}

// Names match whatever their case, and the first match wins. An absent header and an empty one
// both give an empty text.
std::string header_value(const HttpHeaders& headers, std::string_view name) {
  for (const auto& [key, value] : headers)
    if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0) return value;
  return {};
}

HttpClient::HttpClient(HttpScope scope, std::shared_ptr<HttpTransport> transport, HttpLimits limits)
    : scope_(std::move(scope)), transport_(std::move(transport)), limits_(std::move(limits)) {}

Result<HttpResponse, std::string> HttpClient::send(HttpRequest request) const {
  if (auto refusal = request_refusal(request)) return fail(std::move(*refusal));
  for (int hop = 0;; ++hop) {
    if (!scope_.allows(request.url)) return fail("url not allowed on the configured scope: " + request.url);
    auto response = transport_->perform(request, limits_);
    if (!response) return response;
    if (!is_redirect(response->status)) {
      response->url = request.url;
      return response;
    }
    // hop counts the redirects already followed, so a limit of 5 would allow 6 requests and refuse
    // the sixth redirect.
    if (hop == kMaxRedirects) return fail(std::string("too many redirects"));
    std::string location = header_value(response->headers, "Location");
    auto next = resolve_url(request.url, location);
    if (location.empty() || !next) return fail("redirect without a valid location from " + request.url);
    // The top of the loop would refuse this URL too; checking here lets the error say that a
    // redirect led there.
    if (!scope_.allows(*next)) return fail("redirect out of the allowed scope refused: " + *next);
    // A 303, or a 301 or 302 answering a POST, continues as a GET without a body. 307 and 308
    // repeat the request with its method and body.
    if (response->status == 303 || ((response->status == 301 || response->status == 302) &&
                                    request.method == "POST")) {
      request.method = "GET";
      request.body.clear();
    }
    request.url = std::move(*next);
  }
}

}  // namespace tavro::shell
