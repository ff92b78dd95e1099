#pragma once

#include <optional>
#include <string_view>

namespace tavro::shell {

// Compares dotted versions ("1.10.2", a leading "v" and a pre-release suffix allowed; a pre-release is
// older than its release). Absent when either text is not a version.
std::optional<int> compare_versions(std::string_view left, std::string_view right);

}  // namespace tavro::shell
