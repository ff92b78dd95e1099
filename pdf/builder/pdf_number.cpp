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
  const std::int64_t scaled = std::llround(value * kScale);
  // Written from the last digit back into a buffer, then appended at once.
  char buffer[32];
  char* const end = buffer + sizeof buffer;
  char* at = end;
  std::uint64_t whole = static_cast<std::uint64_t>(scaled < 0 ? -scaled : scaled);
  std::uint64_t fraction = whole % kScale;
  whole /= kScale;
  if (fraction != 0) {
    int digits = 3;
    for (; fraction % 10 == 0; fraction /= 10) --digits;
    for (; digits > 0; --digits, fraction /= 10) *--at = static_cast<char>('0' + fraction % 10);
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
