/*
 * Overwrites single bytes of an FDSelect inside a CFF program, so no offset elsewhere in it moves.
 * Each format is bounds-checked as a whole before its first write.
 */
#include "pdf-reader/embedded_font/cff_fd_select.hpp"

namespace tavro::pdf_reader {
namespace {

void set_u16(std::vector<std::uint8_t>& b, std::size_t at, std::size_t v) {
  b[at] = static_cast<std::uint8_t>(v >> 8);
  b[at + 1] = static_cast<std::uint8_t>(v);
}

void keep_in_fd_array(std::uint8_t& fd, std::size_t font_dicts) {
  if (fd >= font_dicts) fd = 0;
}

}  // namespace

void repair_fd_select(std::vector<std::uint8_t>& cff, std::size_t at, std::size_t glyphs, std::size_t font_dicts) {
  if (at >= cff.size()) return;
  if (cff[at] == 0) {
    // Format 0 holds one index byte per glyph after the format byte.
    if (at + 1 + glyphs > cff.size()) return;
    for (std::size_t g = 0; g < glyphs; ++g) keep_in_fd_array(cff[at + 1 + g], font_dicts);
    return;
  }
  if (cff[at] != 3 || at + 3 > cff.size()) return;
  const std::size_t ranges = std::size_t{cff[at + 1]} << 8 | cff[at + 2];
  // Ranges take three bytes, first glyph then index: two ranges put the sentinel at at + 9.
  const std::size_t first = at + 3, sentinel = first + 3 * ranges;
  if (ranges == 0 || sentinel + 2 > cff.size()) return;
  set_u16(cff, first, 0);
  for (std::size_t r = 0; r < ranges; ++r) keep_in_fd_array(cff[first + 3 * r + 2], font_dicts);
  set_u16(cff, sentinel, glyphs);
}

}  // namespace tavro::pdf_reader
