#pragma once

#include <cstdint>

namespace tavro {

// The character a Windows-1252 code stands for; 0 for the five codes the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D).
char32_t windows_1252_char(std::uint8_t code);

}  // namespace tavro
