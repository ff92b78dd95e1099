#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavro::sign {

// The rest of the first comma-separated, white-space-trimmed piece of a name's text that begins with key
// (case-sensitive, e.g. "CN=" or "O="); a comma inside a value splits it like any other.
std::optional<std::string> dn_piece_value(std::string_view name_text, std::string_view key);

// The organization ("O=") of a name's one-line text.
std::optional<std::string> dn_organization(std::string_view name_text);

}  // namespace tavro::sign
