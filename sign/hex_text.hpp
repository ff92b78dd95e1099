#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tavro::sign {

enum class HexCase { Lower, Upper };

// Two hexadecimal digits a byte, no separator.
std::string hex_text(std::span<const std::uint8_t> bytes, HexCase letters);

}  // namespace tavro::sign
