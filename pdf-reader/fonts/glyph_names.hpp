#pragma once

#include <array>
#include <string_view>

namespace tavro::pdf_reader {

// The character a glyph name stands for: uniXXXX and uXXXX[XX] names, the names of the Latin
// encodings, a one-character name as itself; any other name is a space.
char32_t glyph_name_to_char(std::string_view name);

// Code to Unicode for a simple font before its Differences: the Windows-1252 code page, with the five
// codes it leaves undefined mapped to themselves. 0 means no character.
const std::array<char32_t, 256>& windows_1252_table();

}  // namespace tavro::pdf_reader
