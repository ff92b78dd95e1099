/*
 * Turns bytes and numbers into hexadecimal text; the byte forms all go through write_hex_byte,
 * which needs room for two characters and adds no terminator.
 */
#include "core/support/hex_text.hpp"

namespace tavro {
namespace {

const char* digits_of(HexCase letters) { return letters == HexCase::Lower ? "0123456789abcdef" : "0123456789ABCDEF"; }

}  // namespace

std::string hex_text(std::span<const std::uint8_t> bytes, HexCase letters) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const std::uint8_t byte : bytes) append_hex_byte(out, byte, letters);
  return out;
}

char* write_hex_byte(char* out, std::uint8_t byte, HexCase letters) {
  const char* digits = digits_of(letters);
  *out++ = digits[byte >> 4];
  *out++ = digits[byte & 0x0f];
  return out;
}

void append_hex_byte(std::string& out, std::uint8_t byte, HexCase letters) {
  char digits[2];
  out.append(digits, write_hex_byte(digits, byte, letters));
}

std::string hex_number(std::uint32_t value, std::size_t min_digits) {
  const char* digits = digits_of(HexCase::Lower);
  std::string text;
  // Digits come lowest first, each put in front: 0x1a with min_digits 4 grows as a, 1a, 01a, 001a.
  // The body runs at least once, so zero gives "0".
  do {
    text.insert(text.begin(), digits[value & 0x0f]);
    value >>= 4;
  } while (value != 0 || text.size() < min_digits);
  return text;
}

}  // namespace tavro
