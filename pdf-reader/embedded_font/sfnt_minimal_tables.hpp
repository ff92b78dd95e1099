#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tavro::pdf_reader {

// The smallest "OS/2", "name" and "post" tables a font loader accepts, for subset programs that
// leave them out (font sanitizers reject a program without them). hhea is the program's own table,
// for the vertical metrics; first and last are the smallest and largest mapped characters.
std::vector<std::uint8_t> minimal_os2_table(std::span<const std::uint8_t> hhea, char32_t first, char32_t last);
std::vector<std::uint8_t> minimal_name_table(std::string_view family);
std::vector<std::uint8_t> minimal_post_table();

}  // namespace tavro::pdf_reader
