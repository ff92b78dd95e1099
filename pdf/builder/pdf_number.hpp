#pragma once

#include <cstddef>
#include <string>

namespace tavro::pdf {

// A number as content streams and dictionaries take it: fixed point with at most three decimals (a
// thousandth of a point is a third of a micrometre), trailing zeros dropped, no exponent ("75",
// "0.425", "-12.5"). Non-finite values are written as 0
// and magnitudes are clamped to kMaxPdfNumber.
void append_pdf_number(std::string& out, double value);
// The same text written from at, which has room for kMaxPdfNumberChars; returns its end.
char* write_pdf_number(char* at, double value);

// A 32-bit real in the shortest fixed-point form that reads back to the same float ("0.18",
// "656.325", "-1.5625"); non-finite values are written as 0, magnitudes clamped to kMaxPdfNumber.
void append_pdf_real32(std::string& out, float value);

// Beyond any sheet's size in points, and small enough for the fixed form to stay exact.
inline constexpr double kMaxPdfNumber = 1e9;
// The longest number text: "-1000000000" or "-999999999.999".
inline constexpr std::size_t kMaxPdfNumberChars = 16;

}  // namespace tavro::pdf
