/*
 * Rebuilds a zip archive in memory without the directory records that use method kAes but lack the
 * kAesExtraId extra field. It finds the end record from the back, walks the central directory,
 * copies the other records and writes a new directory and end record. It answers nothing when no
 * record was dropped or the layout fails a check.
 */
#include "core/zip/zip_salvage.hpp"

#include <cstddef>

#include "core/zip/zip_records.hpp"

namespace tavro {
namespace {

using zip_records::kCentralSignature;
using zip_records::kEndSignature;

constexpr std::size_t kEndSize = 22;
constexpr std::size_t kCentralSize = 46;
// The end record sits within its own size plus the longest comment from the archive's end.
constexpr std::size_t kEndSearch = kEndSize + 0xFFFF;
constexpr std::uint16_t kAesExtraId = 0x9901;

// Little-endian, so 50 4B reads as 0x4B50; the caller must have checked that both bytes exist.
std::uint32_t u16(std::span<const std::uint8_t> b, std::size_t at) { return b[at] | (b[at + 1] << 8); }
std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at) {
  return u16(b, at) | (static_cast<std::uint32_t>(u16(b, at + 2)) << 16);
}

void put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

bool has_extra(std::span<const std::uint8_t> extra, std::uint16_t id) {
  // Each field is an id, a data length and the data, so the step is 4 plus that length; a tail
  // shorter than 4 bytes is ignored.
  for (std::size_t at = 0; at + 4 <= extra.size(); at += 4 + u16(extra, at + 2))
    if (u16(extra, at) == id) return true;
  return false;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> without_unopenable_records(std::span<const std::uint8_t> archive) {
  if (archive.size() < kEndSize) return std::nullopt;
  std::size_t end = archive.size() - kEndSize;
  const std::size_t lowest = archive.size() > kEndSearch ? archive.size() - kEndSearch : 0;
  while (u32(archive, end) != kEndSignature) {
    if (end == lowest) return std::nullopt;
    --end;
  }
  const std::uint32_t count = u16(archive, end + 10), size = u32(archive, end + 12), offset = u32(archive, end + 16);
  // All-ones values mean the real numbers are in ZIP64 records, which are not handled. The sum is
  // made in std::size_t so that it does not wrap at 32 bits.
  if (count == 0xFFFF || offset == 0xFFFFFFFF || std::size_t(offset) + size > end) return std::nullopt;

  std::vector<std::uint8_t> records;
  std::uint32_t kept = 0;
  bool dropped = false;
  std::size_t at = offset;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (at + kCentralSize > std::size_t(offset) + size || u32(archive, at) != kCentralSignature) return std::nullopt;
    const std::size_t name = u16(archive, at + 28), extra = u16(archive, at + 30), comment = u16(archive, at + 32);
    const std::size_t length = kCentralSize + name + extra + comment;
    // Checked before the extra field is sliced and the record copied, as both rely on the whole
    // length being present.
    if (at + length > std::size_t(offset) + size) return std::nullopt;
    const bool unopenable = u16(archive, at + 10) == zip_records::kAes &&
                            !has_extra(archive.subspan(at + kCentralSize + name, extra), kAesExtraId);
    if (unopenable) {
      dropped = true;
    } else {
      records.insert(records.end(), archive.begin() + at, archive.begin() + at + length);
      ++kept;
    }
    at += length;
  }
  if (!dropped) return std::nullopt;

  // The entries stay where they are; the new directory and end record follow the old directory.
  std::vector<std::uint8_t> out(archive.begin(), archive.begin() + end);
  const std::size_t directory = out.size();
  // The end record holds the directory's offset in 32 bits.
  if (directory > 0xFFFFFFFF) return std::nullopt;
  out.insert(out.end(), records.begin(), records.end());
  put32(out, kEndSignature);
  put16(out, 0);
  put16(out, 0);
  // kept is at most count, which is below 0xFFFF here, so it fits the 16-bit fields.
  put16(out, kept);
  put16(out, kept);
  put32(out, static_cast<std::uint32_t>(records.size()));
  put32(out, static_cast<std::uint32_t>(directory));
  // A zero comment length: the old archive comment is not carried over.
  put16(out, 0);
  return out;
}

}  // namespace tavro
