/*
 * Picks UTF-16LE text records out of a byte stream without parsing the records between them. The
 * reader jumps from one '{' to the next, checks the length field and the closing '}', converts the
 * text to UTF-8, then looks backwards for coordinates before handing the result to the callback.
 * Nothing is kept between calls.
 */
#include "core/dwf/whip_opcodes.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "core/support/utf.hpp"

namespace tavro::dwf {
namespace {

// Longest text record taken, in UTF-16 code units.
constexpr std::uint32_t kMaxTextUnits = 1024;
// The position record ends at most this far before the text record.
constexpr std::size_t kPositionSearchBack = 32;
// Bytes of a position record: 'x' and two 32-bit coordinates.
constexpr std::size_t kPositionRecord = 9;
// Coordinates beyond this are not taken as a position.
constexpr std::int64_t kMaxCoordinate = 100'000'000;

// Little-endian without a bounds check: the caller must ensure that i + 3 is inside d. Bytes 01 02
// 00 00 give 513.
std::uint32_t u32_at(std::span<const std::uint8_t> d, std::size_t i) {
  return std::uint32_t(d[i]) | std::uint32_t(d[i + 1]) << 8 | std::uint32_t(d[i + 2]) << 16 |
         std::uint32_t(d[i + 3]) << 24;
}

std::int32_t i32_at(std::span<const std::uint8_t> d, std::size_t i) {
  return static_cast<std::int32_t>(u32_at(d, i));
}

bool is_printable(char32_t c) {
  if (c == '\t' || c == '\n' || c == '\r') return true;
  return !(c <= 0x1F || (c >= 0x7F && c <= 0x9F));
}

// The UTF-16LE text, or nothing when fewer than half of its characters are printable.
std::optional<std::string> decode_text(std::span<const std::uint8_t> bytes) {
  std::string text;
  std::size_t characters = 0, printable = 0;
  const std::size_t units = bytes.size() / 2;
  const auto unit = [&](std::size_t k) { return char16_t(bytes[2 * k] | (bytes[2 * k + 1] << 8)); };
  for (std::size_t k = 0; k < units; ++k) {
    char32_t c = unit(k);
    // A valid surrogate pair counts as one character: D83D DE00 becomes U+1F600. A lone half
    // becomes U+FFFD, which counts as printable.
    if (c >= 0xD800 && c <= 0xDBFF && k + 1 < units && unit(k + 1) >= 0xDC00 && unit(k + 1) <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (unit(k + 1) - 0xDC00);
      ++k;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    ++characters;
    if (is_printable(c)) ++printable;
    append_utf8(text, c);
  }
  // One printable character of two passes, one of three does not. Padding NULs are still counted
  // here, as they are removed only afterwards.
  if (characters == 0 || 2 * printable < characters) return std::nullopt;
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

void find_position(std::span<const std::uint8_t> d, std::size_t brace, WhipText& text) {
  if (brace < kPositionRecord) return;
  const std::size_t lowest = brace > kPositionSearchBack ? brace - kPositionSearchBack : 0;
  // Walks backwards, so the nearest plausible record wins. With the brace at 40, q runs from 31,
  // where the record touches the brace, down to 8.
  for (std::size_t q = brace - kPositionRecord + 1; q-- > lowest;) {
    if (d[q] != 'x') continue;
    const std::int64_t x = i32_at(d, q + 1), y = i32_at(d, q + 5);
    if (std::llabs(x) <= kMaxCoordinate && std::llabs(y) <= kMaxCoordinate) {
      text.x = static_cast<double>(x);
      text.y = static_cast<double>(y);
      return;
    }
  }
}

}  // namespace

void read_whip_texts(std::span<const std::uint8_t> d, const std::function<bool(WhipText&&)>& take) {
  std::size_t b = 0;
  while (b + 5 < d.size()) {
    // Stopping five bytes before the end keeps the length field behind any brace found inside the
    // data.
    const void* brace = std::memchr(d.data() + b, '{', d.size() - 5 - b);
    if (brace == nullptr) return;
    b = static_cast<std::size_t>(static_cast<const std::uint8_t*>(brace) - d.data());
    const std::uint32_t units = u32_at(d, b + 1);
    const std::size_t end = b + 5 + 2 * std::size_t(units);
    // With the brace at 10 and three units, the text fills bytes 15 to 20 and '}' must be at 21.
    if (units >= 1 && units <= kMaxTextUnits && end < d.size() && d[end] == '}') {
      auto decoded = decode_text(d.subspan(b + 5, end - b - 5));
      if (decoded && !decoded->empty()) {
        WhipText text{std::move(*decoded)};
        find_position(d, b, text);
        if (!take(std::move(text))) return;
        b = end + 1;
        continue;
      }
    }
    // After a rejected brace only one byte is skipped, because a real record may start inside the
    // supposed text.
    ++b;
  }
}

}  // namespace tavro::dwf

