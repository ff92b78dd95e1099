#pragma once

#include <string>

namespace tavro::shell {

// The content-security-policy sources ('sha256-...') of the inline scripts of an HTML page, in page
// order, separated by spaces; scripts with a src attribute are not inline.
std::string inline_script_hashes(const std::string& html);

}  // namespace tavro::shell
