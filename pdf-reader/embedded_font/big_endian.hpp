/*
 * Stores numbers in a byte vector and reads them back with the most significant byte first,
 * whatever the byte order of the host.
 */
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tavro::pdf_reader {

// Numbers of font tables, written and read big-endian.
inline void put_u16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

// High half first: 0x00010000 is appended as 00 01 00 00.
inline void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put_u16(out, v >> 16);
  put_u16(out, v & 0xFFFF);
}

inline std::uint32_t read_u32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

}  // namespace tavro::pdf_reader
