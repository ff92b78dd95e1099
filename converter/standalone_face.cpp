#include "converter/standalone_face.hpp"

#include <algorithm>

namespace tavro::converter {
namespace {

constexpr std::uint32_t kTrueType = 0x00010000, kAppleTrueType = 0x74727565 /* true */,
                        kPostScriptOutlines = 0x4F54544F /* OTTO */, kCollection = 0x74746366 /* ttcf */;
constexpr std::uint32_t kHeadTag = 0x68656164;  // head
// The whole-file checksum that a head table's adjustment makes up.
constexpr std::uint32_t kFileChecksum = 0xB1B0AFBA;
constexpr std::size_t kHeaderBytes = 12, kRecordBytes = 16, kAdjustmentAt = 8;
// Far above any font's: the number of tables is a 16-bit count.
constexpr std::uint32_t kMostFaces = 0x10000;

std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

std::uint16_t u16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}

void set_u32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

bool is_sfnt(std::uint32_t version) {
  return version == kTrueType || version == kAppleTrueType || version == kPostScriptOutlines;
}

// The sum of the big-endian words of the bytes, the last one padded with zeros.
std::uint32_t checksum(std::span<const std::uint8_t> bytes) {
  std::uint32_t sum = 0;
  for (std::size_t at = 0; at < bytes.size(); at += 4) {
    std::uint32_t word = 0;
    for (std::size_t i = 0; i < 4; ++i) word = word << 8 | (at + i < bytes.size() ? bytes[at + i] : 0);
    sum += word;
  }
  return sum;
}

// The font whose table directory starts at `at`, its tables copied after a directory of its own.
std::optional<std::vector<std::uint8_t>> copy_face(std::span<const std::uint8_t> file, std::size_t at) {
  if (at > file.size() || file.size() - at < kHeaderBytes || !is_sfnt(u32(file, at))) return std::nullopt;
  const std::size_t tables = u16(file, at + 4);
  if (file.size() - at - kHeaderBytes < tables * kRecordBytes) return std::nullopt;
  std::vector<std::uint8_t> out(file.begin() + at, file.begin() + at + kHeaderBytes + tables * kRecordBytes);
  std::optional<std::size_t> head;
  std::size_t copied = 0;  // a face's tables are parts of the file: together no larger than it
  for (std::size_t t = 0; t < tables; ++t) {
    const std::size_t record = kHeaderBytes + t * kRecordBytes;
    const std::size_t offset = u32(out, record + 8), length = u32(out, record + 12);
    if (offset > file.size() || file.size() - offset < length) return std::nullopt;
    if ((copied += length) > file.size()) return std::nullopt;
    set_u32(out, record + 8, static_cast<std::uint32_t>(out.size()));
    if (u32(out, record) == kHeadTag && length >= kAdjustmentAt + 4) head = out.size();
    out.insert(out.end(), file.begin() + offset, file.begin() + offset + length);
    out.resize((out.size() + 3) & ~std::size_t{3});
  }
  if (head) {
    set_u32(out, *head + kAdjustmentAt, 0);
    set_u32(out, *head + kAdjustmentAt, kFileChecksum - checksum(out));
  }
  return out;
}

}  // namespace

bool has_postscript_outlines(std::span<const std::uint8_t> program) {
  return program.size() >= 4 && u32(program, 0) == kPostScriptOutlines;
}

std::optional<std::vector<std::uint8_t>> standalone_face(std::span<const std::uint8_t> file, int index) {
  if (index < 0 || file.size() < kHeaderBytes) return std::nullopt;
  const std::uint32_t version = u32(file, 0);
  if (is_sfnt(version)) {
    if (index != 0) return std::nullopt;
    return std::vector<std::uint8_t>(file.begin(), file.end());
  }
  if (version != kCollection) return std::nullopt;
  const std::uint32_t faces = u32(file, 8);
  if (faces > kMostFaces || static_cast<std::uint32_t>(index) >= faces ||
      file.size() < kHeaderBytes + 4 * static_cast<std::size_t>(faces))
    return std::nullopt;
  return copy_face(file, u32(file, kHeaderBytes + 4 * static_cast<std::size_t>(index)));
}

}  // namespace tavro::converter
