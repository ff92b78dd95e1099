#pragma once

#include <string>
#include <string_view>

namespace tavro::shell {

// The content-security policy sent with every asset: only the application's own origin, plus data: and
// blob: for images and fonts. script_hashes lists the CSP sources ('sha256-...') of a page's inline
// scripts, which are allowed one by one.
std::string content_security_policy(std::string_view script_hashes);

}  // namespace tavro::shell
