/*
 * Finds the value after a key in a one-line distinguished name. dn_value scans for the key's
 * occurrences, lets the chosen match rule accept or reject the position, then cuts the value at
 * the next comma. The two public lookups differ in that rule alone.
 */
#include "sign/distinguished_name.hpp"

#include "core/support/lower_case.hpp"
#include "core/support/white_space.hpp"

namespace tavro::sign {
namespace {

// Accepts a key with nothing but white space between it and the previous comma or the start. In
// "C=PT, O=Acme" the "O=" at 6 passes; in "CN=FOO=1" the "O=" at 5 fails because "CN=FO" stands
// before it.
bool begins_piece(std::string_view text, std::size_t at) {
  const std::size_t comma = text.rfind(',', at);
  const std::size_t start = comma == std::string_view::npos ? 0 : comma + 1;
  return trim_white_space(text.substr(start, at - start)).empty();
}

bool follows_separator(std::string_view text, std::size_t at) {
  return at == 0 || text[at - 1] == ' ' || text[at - 1] == ',';
}

}  // namespace

std::optional<std::string> dn_value(std::string_view name_text, std::string_view key, DnMatch match) {
  const bool loose = match == DnMatch::after_separator;
  // Lower-casing ASCII keeps every byte in place, so positions found in the copies hold in the text.
  const std::string searched = loose ? ascii_lower(name_text) : std::string(name_text);
  const std::string wanted = loose ? ascii_lower(key) : std::string(key);
  for (std::size_t at = searched.find(wanted); at != std::string::npos;
       at = searched.find(wanted, at + wanted.size())) {
    if (!(loose ? follows_separator(name_text, at) : begins_piece(name_text, at))) continue;
    const std::size_t comma = name_text.find(',', at);
    const std::size_t length = comma == std::string_view::npos ? std::string_view::npos : comma - at;
    const std::string_view piece = trim_white_space(name_text.substr(at, length));
    const std::string_view value = loose ? trim_white_space(piece.substr(key.size())) : piece.substr(key.size());
    // For "CN=, CN=Ana" the loose rule moves on and gives "Ana", while the strict one returns the
    // first, empty value.
    if (loose && value.empty()) continue;
    return std::string(value);
  }
  return std::nullopt;
}

std::optional<std::string> find_dn_attribute(std::string_view name_text, std::string_view key) {
  return dn_value(name_text, key, DnMatch::after_separator);
}

std::optional<std::string> dn_organization(std::string_view name_text) {
  return dn_value(name_text, "O=", DnMatch::piece_start);
}

}  // namespace tavro::sign
