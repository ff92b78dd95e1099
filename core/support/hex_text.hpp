#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tavro {

enum class HexCase { Lower, Upper };

// Two hexadecimal digits a byte, no separator.
std::string hex_text(std::span<const std::uint8_t> bytes, HexCase letters);
// The byte's two hexadecimal digits written at out; answers the end of them.
char* write_hex_byte(char* out, std::uint8_t byte, HexCase letters);
// The byte's two hexadecimal digits added to out.
void append_hex_byte(std::string& out, std::uint8_t byte, HexCase letters);
// The value in lower-case hexadecimal, zeros in front up to min_digits digits.
std::string hex_number(std::uint32_t value, std::size_t min_digits = 1);

}  // namespace tavro
