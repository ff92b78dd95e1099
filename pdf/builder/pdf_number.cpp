#include "pdf/builder/pdf_number.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace tavro::pdf {
namespace {

constexpr std::int64_t kScale = 1000;  // three decimals

}  // namespace

void append_pdf_number(std::string& out, double value) {
  if (!std::isfinite(value)) value = 0;
  value = value < -kMaxPdfNumber ? -kMaxPdfNumber : value > kMaxPdfNumber ? kMaxPdfNumber : value;
  // Rounded half away from zero as llround does, without its call: the product is far below 2^52,
  // where its fraction is exact.
  const double product = value * kScale;
  std::int64_t scaled = static_cast<std::int64_t>(product);
  const double fraction_left = product - static_cast<double>(scaled);
  if (fraction_left >= 0.5) ++scaled;
  else if (fraction_left <= -0.5) --scaled;
  // Written from the last digit back into a buffer, then appended at once.
  char buffer[32];
  char* const end = buffer + sizeof buffer;
  char* at = end;
  const auto magnitude = static_cast<std::uint64_t>(scaled < 0 ? -scaled : scaled);
  const auto fraction = static_cast<unsigned>(magnitude % kScale);
  // At most kMaxPdfNumber.
  auto whole = static_cast<std::uint32_t>(magnitude / kScale);
  if (fraction != 0) {
    // The thousandths without their trailing zeros.
    const unsigned hundreds = fraction / 100, tens = fraction / 10 % 10, ones = fraction % 10;
    if (ones != 0) *--at = static_cast<char>('0' + ones);
    if (ones != 0 || tens != 0) *--at = static_cast<char>('0' + tens);
    *--at = static_cast<char>('0' + hundreds);
    *--at = '.';
  }
  do {
    *--at = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole != 0);
  if (scaled < 0) *--at = '-';
  out.append(at, end);
}

void append_pdf_real32(std::string& out, float value) {
  if (!std::isfinite(value)) value = 0;
  value = std::fmax(-static_cast<float>(kMaxPdfNumber), std::fmin(static_cast<float>(kMaxPdfNumber), value));
  if (value == 0) value = 0;  // no sign on zero
  char buffer[64];
  out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed).ptr);
}

}  // namespace tavro::pdf
