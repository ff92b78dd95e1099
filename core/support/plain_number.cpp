#include "core/support/plain_number.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tavro {
namespace {

// Positional text of the largest double (309 digits) or the smallest subnormal (326 characters) fits.
constexpr std::size_t kPlainNumberChars = 400;

bool append_non_finite(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "NaN";
    return true;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
    return true;
  }
  return false;
}

// The shortest fixed text costs hundreds of instructions, and an output repeats fractions: a stroke
// width on every shape, a coordinate shared by a line's two ends or by a row of shapes. The texts of
// fractions a thread wrote are kept, each in the slot its bits pick, until another takes the slot.
struct KeptText {
  std::uint64_t bits = 0;  // of +0, written as a whole number, so never looked for here
  std::uint8_t size = 0;
  char text[31];  // 17 significant digits with a sign, a point and a few zeros; longer texts are not kept
};
constexpr int kKeptTextSlotBits = 5;
thread_local KeptText kept_texts[std::size_t{1} << kKeptTextSlotBits];

}  // namespace

// Whole numbers of magnitude below 2^53 are exact and apart by at least 1, so their digits are the
// shortest text that reads back to them; -0 is left to the general path for its sign.
char* write_small_whole_number(char* at, double value) {
  constexpr double kExactWholes = 9007199254740992.0;  // 2^53
  if (!(std::abs(value) < kExactWholes)) return nullptr;
  // Compared through the integer, which costs less than rounding the double.
  const auto whole = static_cast<std::int64_t>(value);
  if (static_cast<double>(whole) != value || (whole == 0 && std::signbit(value))) return nullptr;
  return std::to_chars(at, at + kSmallWholeNumberChars, whole).ptr;
}

void append_plain_number(std::string& out, double value) {
  // Drawings are mostly whole coordinates, whose integer digits are far quicker to write.
  char digits[kSmallWholeNumberChars];
  if (char* end = write_small_whole_number(digits, value)) {
    out.append(digits, static_cast<std::size_t>(end - digits));
    return;
  }
  if (append_non_finite(out, value)) return;
  const auto bits = std::bit_cast<std::uint64_t>(value);
  KeptText& kept = kept_texts[(bits * 0x9E3779B97F4A7C15) >> (64 - kKeptTextSlotBits)];
  if (kept.bits != bits) {
    char buffer[kPlainNumberChars];
    const char* const end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed).ptr;
    const auto size = static_cast<std::size_t>(end - buffer);
    if (size > sizeof kept.text) {
      out.append(buffer, size);
      return;
    }
    std::memcpy(kept.text, buffer, size);
    kept.size = static_cast<std::uint8_t>(size);
    kept.bits = bits;
  }
  out.append(kept.text, kept.size);
}

void append_fixed_number(std::string& out, double value, int decimals) {
  if (append_non_finite(out, value)) return;
  char buffer[kPlainNumberChars + 32];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  out.append(buffer, result.ptr);
}

}  // namespace tavro
