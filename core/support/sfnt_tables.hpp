#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tavro {

// One table of an sfnt font program (TrueType or OpenType): its tag and its bytes.
struct SfntTable {
  std::array<std::uint8_t, 4> tag{};
  std::span<const std::uint8_t> bytes;

  bool is(std::string_view name) const;
};

// The version of a TrueType program's header ("OTTO" marks CFF outlines).
inline constexpr std::uint32_t kSfntTrueTypeVersion = 0x00010000;

// Numbers of font tables, big-endian.
std::uint16_t sfnt_u16(std::span<const std::uint8_t> bytes, std::size_t at);
std::uint32_t sfnt_u32(std::span<const std::uint8_t> bytes, std::size_t at);
void put_sfnt_u16(std::vector<std::uint8_t>& out, std::uint32_t value);
void put_sfnt_u32(std::vector<std::uint8_t>& out, std::uint32_t value);

// The tables of a program of a known version whose directory lies inside it, each table inside the
// program; nothing otherwise.
std::optional<std::vector<SfntTable>> read_sfnt_tables(std::span<const std::uint8_t> program);

// The program of the tables under that version: tables in tag order, each padded to four bytes, the
// checksums and head's checksum adjustment computed.
std::vector<std::uint8_t> write_sfnt(std::uint32_t version, std::vector<SfntTable> tables);

}  // namespace tavro
