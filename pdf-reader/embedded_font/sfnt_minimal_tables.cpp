#include "pdf-reader/embedded_font/sfnt_minimal_tables.hpp"

#include <algorithm>
#include <string>

#include "pdf-reader/embedded_font/big_endian.hpp"

namespace tavro::pdf_reader {
namespace {

std::int16_t read_i16(std::span<const std::uint8_t> b, std::size_t at) {
  return at + 1 < b.size() ? static_cast<std::int16_t>(b[at] << 8 | b[at + 1]) : 0;
}

}  // namespace

std::vector<std::uint8_t> minimal_os2_table(std::span<const std::uint8_t> hhea, char32_t first, char32_t last) {
  const std::int16_t ascender = read_i16(hhea, 4), descender = read_i16(hhea, 6), line_gap = read_i16(hhea, 8);
  std::vector<std::uint8_t> t;
  put_u16(t, 1);    // version
  put_u16(t, 0);    // xAvgCharWidth
  put_u16(t, 400);  // usWeightClass: regular
  put_u16(t, 5);    // usWidthClass: medium
  put_u16(t, 0);    // fsType: installable
  t.resize(t.size() + 20, 0);  // sub- and superscript sizes and offsets, strikeout
  put_u16(t, 0);                 // sFamilyClass
  t.resize(t.size() + 10, 0);  // panose
  t.resize(t.size() + 16, 0);  // ulUnicodeRange1..4
  for (const char c : std::string_view("none")) t.push_back(static_cast<std::uint8_t>(c));  // achVendID
  put_u16(t, 0x40);  // fsSelection: regular
  put_u16(t, std::min<std::uint32_t>(first, 0xFFFF));
  put_u16(t, std::min<std::uint32_t>(last, 0xFFFF));
  put_u16(t, static_cast<std::uint16_t>(ascender));
  put_u16(t, static_cast<std::uint16_t>(descender));
  put_u16(t, static_cast<std::uint16_t>(line_gap));
  put_u16(t, static_cast<std::uint32_t>(std::max<int>(0, ascender)));    // usWinAscent
  put_u16(t, static_cast<std::uint32_t>(std::max<int>(0, -descender)));  // usWinDescent
  put_u32(t, 1);  // ulCodePageRange1: Latin 1
  put_u32(t, 0);
  return t;
}

std::vector<std::uint8_t> minimal_name_table(std::string_view family) {
  // Family (1), subfamily (2) and full name (4), Windows platform, Unicode BMP, US English.
  const std::pair<std::uint16_t, std::string> names[] = {
      {1, std::string(family)}, {2, "Regular"}, {4, std::string(family)}};
  std::vector<std::uint8_t> strings;
  std::vector<std::uint8_t> t;
  put_u16(t, 0);  // format
  put_u16(t, 3);  // count
  put_u16(t, 6 + 12 * 3);
  for (const auto& [id, text] : names) {
    put_u16(t, 3), put_u16(t, 1), put_u16(t, 0x409), put_u16(t, id);
    put_u16(t, static_cast<std::uint32_t>(2 * text.size()));
    put_u16(t, static_cast<std::uint32_t>(strings.size()));
    for (const char c : text) put_u16(strings, static_cast<unsigned char>(c));
  }
  t.insert(t.end(), strings.begin(), strings.end());
  return t;
}

std::vector<std::uint8_t> minimal_post_table() {
  std::vector<std::uint8_t> t;
  put_u32(t, 0x00030000);  // version 3: no glyph names
  t.resize(32, 0);       // italic angle, underline, fixed pitch, memory hints
  return t;
}

}  // namespace tavro::pdf_reader
