#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tavro::pdf_reader {

// Character code to its text (UTF-8), as a ToUnicode CMap gives it.
using CodeTextMap = std::unordered_map<std::uint32_t, std::string>;

// Codes above this are never made by text showing (codes are one or two bytes), so they are dropped.
constexpr std::uint32_t kMaxCharacterCode = 0xFFFF;

// The bfchar and bfrange mappings of a decoded ToUnicode stream; every other CMap operator is ignored.
CodeTextMap parse_to_unicode(std::span<const std::uint8_t> bytes);
// A mapping's destination: one byte is an ISO 8859-1 character, more bytes are UTF-16BE.
std::string decode_cmap_text(std::span<const std::uint8_t> bytes);
// The bytes of the hexadecimal digits between angle brackets; other characters skipped, an odd last
// digit is a high nibble.
std::vector<std::uint8_t> decode_hex_string(std::string_view characters);

}  // namespace tavro::pdf_reader
