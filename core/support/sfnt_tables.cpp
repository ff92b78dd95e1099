/*
 * Splits an sfnt font program into its tables and builds a program from tables. Reading checks the
 * directory against the program's size and returns spans into the caller's bytes, which must
 * therefore outlive the tables. Writing sorts the tables, emits a directory of computed offsets,
 * appends the bodies in the same order, and patches head last, since its adjustment depends on the
 * finished output.
 */
#include "core/support/sfnt_tables.hpp"

#include <algorithm>
#include <bit>

namespace tavro {
namespace {

bool is_tag(std::span<const std::uint8_t> bytes, std::string_view tag) {
  return bytes.size() >= tag.size() &&
         std::equal(tag.begin(), tag.end(), bytes.begin(), [](char c, std::uint8_t b) { return std::uint8_t(c) == b; });
}

void set_u32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// The sum of the bytes read as big-endian words, the last one padded with zeros.
std::uint32_t checksum(std::span<const std::uint8_t> bytes) {
  const std::size_t whole = bytes.size() / 4 * 4;
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < whole; i += 4) sum += sfnt_u32(bytes, i);
  std::uint32_t last = 0;
  // Leftover bytes fill the word from the top: of 6 bytes, the fifth lands in bits 24-31 and the
  // sixth in bits 16-23.
  for (std::size_t i = whole; i < bytes.size(); ++i) last |= std::uint32_t{bytes[i]} << (24 - 8 * (i - whole));
  return sum + last;
}

// Rounds up to a multiple of four: 5 becomes 8, 8 stays 8.
std::size_t padded(std::size_t length) { return (length + 3) & ~std::size_t{3}; }

}  // namespace

bool SfntTable::is(std::string_view name) const { return is_tag(tag, name); }

// Unchecked, like sfnt_u32: the caller makes sure that every byte read lies inside the span.
std::uint16_t sfnt_u16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

std::uint32_t sfnt_u32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
         bytes[at + 3];
}

void put_sfnt_u16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

void put_sfnt_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  put_sfnt_u16(out, value >> 16);
  put_sfnt_u16(out, value & 0xFFFF);
}

std::optional<std::vector<SfntTable>> read_sfnt_tables(std::span<const std::uint8_t> program) {
  if (program.size() < 12) return std::nullopt;
  const bool known = sfnt_u32(program, 0) == kSfntTrueTypeVersion || is_tag(program, "true") ||
                     is_tag(program, "typ1") || is_tag(program, "OTTO");
  if (!known) return std::nullopt;
  const std::uint64_t count = sfnt_u16(program, 4);
  // A 12-byte header and 16 bytes per record; once this holds, the loop can read each record
  // unchecked.
  if (12 + 16 * count > program.size()) return std::nullopt;
  std::vector<SfntTable> tables;
  // Tables do not overlap, so together they are never longer than the program: a directory whose
  // tables all cover the whole program would otherwise copy it thousands of times.
  std::uint64_t total = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::size_t record = 12 + 16 * i;
    const std::uint64_t offset = sfnt_u32(program, record + 8);
    const std::uint64_t length = sfnt_u32(program, record + 12);
    total += length;
    // Offset and length are 32-bit values held in 64 bits, so their sum cannot wrap past the
    // check.
    if (offset + length > program.size() || total > program.size()) return std::nullopt;
    SfntTable table;
    std::copy_n(program.begin() + record, 4, table.tag.begin());
    table.bytes = program.subspan(offset, length);
    tables.push_back(table);
  }
  return tables;
}

std::vector<std::uint8_t> write_sfnt(std::uint32_t version, std::vector<SfntTable> tables) {
  // Stable, so tables with equal tags keep the caller's order.
  std::stable_sort(tables.begin(), tables.end(), [](const SfntTable& a, const SfntTable& b) { return a.tag < b.tag; });
  const std::size_t n = tables.size();
  // For 10 tables log2n is 3, the search range 16 * 8 = 128 and the last header field 160 - 128 =
  // 32.
  const unsigned log2n = n == 0 ? 0 : std::bit_width(n) - 1;
  const std::uint32_t search_range = n == 0 ? 0 : 16u << log2n;
  std::size_t size = 12 + 16 * n;
  for (const SfntTable& table : tables) size += padded(table.bytes.size());
  std::vector<std::uint8_t> out;
  out.reserve(size);
  put_sfnt_u32(out, version);
  put_sfnt_u16(out, static_cast<std::uint32_t>(n));
  put_sfnt_u16(out, search_range);
  put_sfnt_u16(out, log2n);
  put_sfnt_u16(out, static_cast<std::uint32_t>(16 * n - search_range));
  std::size_t offset = 12 + 16 * n;
  std::optional<std::size_t> head_at;
  for (const SfntTable& table : tables) {
    const bool head = table.is("head");
    std::uint32_t sum = checksum(table.bytes);
    // Leaves the adjustment at bytes 8 to 11 out of the sum, as if it were zero, so a stale value
    // does not affect head's checksum.
    if (head && table.bytes.size() > 11) sum -= sfnt_u32(table.bytes, 8);
    if (head && table.bytes.size() >= 12) head_at = offset;
    out.insert(out.end(), table.tag.begin(), table.tag.end());
    put_sfnt_u32(out, sum);
    put_sfnt_u32(out, static_cast<std::uint32_t>(offset));
    put_sfnt_u32(out, static_cast<std::uint32_t>(table.bytes.size()));
    offset += padded(table.bytes.size());
  }
  for (const SfntTable& table : tables) {
    out.insert(out.end(), table.bytes.begin(), table.bytes.end());
    // The header and directory take a multiple of four bytes, so padding the whole output puts
    // each table at the offset recorded for it.
    out.resize(padded(out.size()), 0);
  }
  if (head_at) {
    // The field must be zero while the output is summed; storing the difference then makes the
    // whole program sum to 0xB1B0AFBA.
    set_u32(out, *head_at + 8, 0);
    set_u32(out, *head_at + 8, 0xB1B0AFBAu - checksum(out));
  }
  return out;
}

}  // namespace tavro
