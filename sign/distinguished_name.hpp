#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavro::sign {

// How a key ("CN=", "O=") is looked up in a name's one-line text.
enum class DnMatch {
  // Case-sensitive; the key begins a comma-separated piece (white space before it allowed); the value is
  // the rest of the piece without its trailing white space, possibly empty.
  piece_start,
  // ASCII case ignored; the key starts the text or follows a space or comma; the value runs to the next
  // comma, trimmed of white space, and empty values are passed over.
  after_separator,
};

// The value of the first key that matches, up to the next comma (a comma inside a value splits it too).
std::optional<std::string> dn_value(std::string_view name_text, std::string_view key, DnMatch match);

// The verifier's lookup: dn_value with DnMatch::after_separator.
std::optional<std::string> find_dn_attribute(std::string_view name_text, std::string_view key);

// The organization ("O=") of a name's one-line text, by DnMatch::piece_start.
std::optional<std::string> dn_organization(std::string_view name_text);

}  // namespace tavro::sign
