#pragma once

#include <string>
#include <string_view>

namespace tavro::shell {

// The content type of an asset by the extension of its path.
std::string content_type_for(std::string_view path);

}  // namespace tavro::shell
