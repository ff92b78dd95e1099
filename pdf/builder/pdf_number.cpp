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
  value = std::fmax(-kMaxPdfNumber, std::fmin(kMaxPdfNumber, value));
  std::int64_t scaled = std::llround(value * kScale);
  if (scaled == 0) {
    out += '0';
    return;
  }
  if (scaled < 0) {
    out += '-';
    scaled = -scaled;
  }
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, scaled / kScale).ptr;
  out.append(buffer, end);
  std::int64_t fraction = scaled % kScale;
  if (fraction == 0) return;
  char digits[3];
  for (int i = 2; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + fraction % 10);
    fraction /= 10;
  }
  int used = 3;
  while (digits[used - 1] == '0') --used;
  out += '.';
  out.append(digits, used);
}

void append_pdf_real32(std::string& out, float value) {
  if (!std::isfinite(value)) value = 0;
  value = std::fmax(-static_cast<float>(kMaxPdfNumber), std::fmin(static_cast<float>(kMaxPdfNumber), value));
  if (value == 0) value = 0;  // no sign on zero
  char buffer[64];
  out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed).ptr);
}

}  // namespace tavro::pdf
