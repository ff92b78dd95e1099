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
  value = std::fmax(-kMaxPdfNumber, std::fmin(kMaxPdfNumber, value));
  const std::int64_t scaled = std::llround(value * kScale);
  if (scaled < 0) *at++ = '-';
  const std::uint64_t magnitude = static_cast<std::uint64_t>(scaled < 0 ? -scaled : scaled);
  at = std::to_chars(at, at + kMaxPdfNumberChars, magnitude / kScale).ptr;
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
