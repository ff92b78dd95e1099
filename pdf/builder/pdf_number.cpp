#include "pdf/builder/pdf_number.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace tavro::pdf {
namespace {

constexpr std::int64_t kScale = 1000;  // three decimals

}  // namespace

char* write_pdf_number(char* at, double value) {
  if (!std::isfinite(value)) value = 0;
  value = value < -kMaxPdfNumber ? -kMaxPdfNumber : value > kMaxPdfNumber ? kMaxPdfNumber : value;
  // Rounded half away from zero as llround does, without its call: the product is far below 2^52,
  // where its fraction is exact.
  const double product = value * kScale;
  std::int64_t scaled = static_cast<std::int64_t>(product);
  const double fraction_left = product - static_cast<double>(scaled);
  if (fraction_left >= 0.5) ++scaled;
  else if (fraction_left <= -0.5) --scaled;
  if (scaled < 0) *at++ = '-';
  const std::uint64_t magnitude = static_cast<std::uint64_t>(scaled < 0 ? -scaled : scaled);
  // At most kMaxPdfNumber: 32-bit digits.
  at = std::to_chars(at, at + kMaxPdfNumberChars, static_cast<std::uint32_t>(magnitude / kScale)).ptr;
  const unsigned fraction = static_cast<unsigned>(magnitude % kScale);
  if (fraction != 0) {
    *at++ = '.';
    *at++ = static_cast<char>('0' + fraction / 100);
    if (fraction % 100 != 0) *at++ = static_cast<char>('0' + fraction / 10 % 10);
    if (fraction % 10 != 0) *at++ = static_cast<char>('0' + fraction % 10);
  }
  return at;
}

void append_pdf_number(std::string& out, double value) {
  char buffer[kMaxPdfNumberChars];
  out.append(buffer, write_pdf_number(buffer, value));
}

void append_pdf_real32(std::string& out, float value) {
  if (!std::isfinite(value)) value = 0;
  value = std::fmax(-static_cast<float>(kMaxPdfNumber), std::fmin(static_cast<float>(kMaxPdfNumber), value));
  if (value == 0) value = 0;  // no sign on zero
  char buffer[64];
  out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed).ptr);
}

}  // namespace tavro::pdf
