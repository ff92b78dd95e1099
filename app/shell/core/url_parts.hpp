#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavro::shell {

// The parts of an absolute URL as GLib's strict parser reads them; scheme and host in lower case.
struct UrlParts {
  std::string scheme;
  std::string host;  // empty when the URL has no authority
  bool has_userinfo = false;  // "user:password@" before the host
  int port = -1;     // -1 when none is given
  std::string path;
  std::string query;
};

// Absent when the text is not an absolute URL; control characters and spaces make it none.
std::optional<UrlParts> parse_url(std::string_view text);

// The text with %XX escapes decoded; empty when an escape is malformed or decodes to a NUL byte.
std::string percent_decoded(std::string_view text);

// Resolves a redirect target against the address it came from. Absent when it is not a URL.
std::optional<std::string> resolve_url(std::string_view base, std::string_view reference);

}  // namespace tavro::shell
