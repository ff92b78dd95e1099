#include "core/support/plain_number.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tavro {
namespace {

// The text of not-a-number and the infinities; empty for a finite value.
std::string_view non_finite_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  return {};
}

bool append_non_finite(std::string& out, double value) {
  const std::string_view text = non_finite_text(value);
  out += text;
  return !text.empty();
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

char* write_plain_number(char* at, double value) {
  // Drawings are mostly whole coordinates, whose integer digits are far quicker to write.
  if (char* end = write_small_whole_number(at, value)) return end;
  const auto bits = std::bit_cast<std::uint64_t>(value);
  KeptText& kept = kept_texts[(bits * 0x9E3779B97F4A7C15) >> (64 - kKeptTextSlotBits)];
  if (kept.bits == bits) {
    std::memcpy(at, kept.text, sizeof kept.text);  // whole, in room the caller has: no call for the size
    return at + kept.size;
  }
  // Never kept, so looked for only now.
  if (const std::string_view text = non_finite_text(value); !text.empty()) return at + text.copy(at, text.size());
  char* const end = std::to_chars(at, at + kPlainNumberChars, value, std::chars_format::fixed).ptr;
  const auto size = static_cast<std::size_t>(end - at);
  if (size <= sizeof kept.text) {
    std::memcpy(kept.text, at, size);
    kept.size = static_cast<std::uint8_t>(size);
    kept.bits = bits;
  }
  return end;
}

void append_plain_number(std::string& out, double value) {
  char text[kPlainNumberChars];
  out.append(text, static_cast<std::size_t>(write_plain_number(text, value) - text));
}

void append_fixed_number(std::string& out, double value, int decimals) {
  if (append_non_finite(out, value)) return;
  char buffer[kPlainNumberChars + 32];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  out.append(buffer, result.ptr);
}

}  // namespace tavro
