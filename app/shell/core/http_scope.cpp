#include "app/shell/core/http_scope.hpp"

#include "app/shell/core/url_parts.hpp"

namespace tavro::shell {

bool HttpScope::allows(std::string_view url) const {
  auto parts = parse_url(url);
  if (!parts) return false;
  // Credentials in the address would go out with the request.
  if (parts->scheme != "https" || parts->host.empty() || parts->has_userinfo) return false;
  if (host_ == kAnyHost) return true;
  return parts->host == host_ && (parts->port == -1 || parts->port == 443);
}

}  // namespace tavro::shell
