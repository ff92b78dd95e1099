#pragma once

#include <string_view>

namespace tavro::shell {

// Whether the shell-open service may hand an address to the system: it must match
// "^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+" and parse as a URL of that scheme (a web address with a
// host).
bool shell_open_allowed(std::string_view address);

}  // namespace tavro::shell
