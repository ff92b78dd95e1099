#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tavro::pdf_reader {

// The encoding a Type 1 font program declares in its clear-text part ("dup 12 /fi put" entries), as
// Unicode by code; 0 where the program names no glyph. Nothing when the program uses the standard
// encoding or declares none.
std::optional<std::array<char32_t, 256>> type1_builtin_encoding(std::span<const std::uint8_t> program);

// The custom encoding of a bare CFF program, as Unicode by code through its glyph names; 0 where it
// names no glyph. Nothing when the program does not load or uses the standard or expert encoding.
std::optional<std::array<char32_t, 256>> cff_builtin_encoding(const std::vector<std::uint8_t>& program);

}  // namespace tavro::pdf_reader
