/*
 * Writes bytes as hexadecimal by table lookup, high four bits first, so 0x3c becomes "3c" or "3C"
 * according to the case asked for.
 */
#include "sign/hex_text.hpp"

namespace tavro::sign {

std::string hex_text(std::span<const std::uint8_t> bytes, HexCase letters) {
  const char* digits = letters == HexCase::Lower ? "0123456789abcdef" : "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const std::uint8_t byte : bytes) {
    out += digits[byte >> 4];
    out += digits[byte & 0x0f];
  }
  return out;
}

}  // namespace tavro::sign
