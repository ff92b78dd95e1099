#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavro::sign {

// An RFC 3339 date-time ("T", "t" or a space between date and time; optional fraction; "Z" or an offset)
// as Unix seconds, fractions dropped; a time without offset counts as UTC.
std::optional<std::int64_t> parse_signing_time(std::string_view text);

// The text without ASCII tab, line feed, form feed, carriage return and space.
std::string strip_ascii_whitespace(std::string_view text);

}  // namespace tavro::sign
