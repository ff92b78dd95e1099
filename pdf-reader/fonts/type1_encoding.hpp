#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace tavro::pdf_reader {

// The encoding a Type 1 font program declares in its clear-text part ("dup 12 /fi put" entries), as
// Unicode by code; 0 where the program names no glyph. Nothing when the program uses the standard
// encoding or declares none.
std::optional<std::array<char32_t, 256>> type1_builtin_encoding(std::span<const std::uint8_t> program);

}  // namespace tavro::pdf_reader
