#include "app/shell/core/shell_open_rule.hpp"

#include <regex>
#include <string>

#include "app/shell/core/url_parts.hpp"

namespace tavro::shell {

bool shell_open_allowed(std::string_view address) {
  static const std::regex kPattern(R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)");
  std::string text(address);
  if (!std::regex_search(text, kPattern)) return false;
  auto url = parse_url(text);
  if (!url) return false;
  if (url->scheme == "http" || url->scheme == "https") return !url->host.empty();
  return url->scheme == "mailto" || url->scheme == "tel";
}

}  // namespace tavro::shell
