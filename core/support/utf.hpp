#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tavro {

// The one UTF-8 decoder of the core: the code point at text[i], advancing i past it; an invalid
// sequence (surrogates and overlong forms included) yields U+FFFD and skips one byte.
char32_t next_code_point(std::string_view text, std::size_t& i);

// Conversions between UTF-8 and UTF-16; invalid sequences become U+FFFD.
std::string utf16le_to_utf8(std::span<const std::uint8_t> bytes);
std::string utf16be_to_utf8(std::span<const std::uint8_t> bytes);
std::string utf16_to_utf8(std::u16string_view units);
std::u16string utf8_to_utf16(std::string_view text);
std::u32string utf8_to_code_points(std::string_view text);
// UTF-16 code units as bytes, without a byte-order mark.
std::string utf8_to_utf16le_bytes(std::string_view text);
std::string utf8_to_utf16be_bytes(std::string_view text);
// The text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string sanitize_utf8(std::string_view text);
bool is_valid_utf8(std::string_view text);
void append_utf8(std::string& out, char32_t code_point);

// How many code points the UTF-8 text holds (an invalid byte counts as one).
std::size_t code_point_count(std::string_view text);

// The start of UTF-8 text holding at most max_code_points code points (an invalid byte counts as one).
std::string_view utf8_prefix(std::string_view text, std::size_t max_code_points);

}  // namespace tavro
