#pragma once

#include <string>

namespace tavro::pdf {

// A number as content streams and dictionaries take it: fixed point with at most three decimals (a
// thousandth of a point is a third of a micrometre), trailing zeros dropped, no exponent ("75",
// "0.425", "-12.5"). Non-finite values are written as 0
// and magnitudes are clamped to kMaxPdfNumber.
void append_pdf_number(std::string& out, double value);

// A 32-bit real in the shortest fixed-point form that reads back to the same float ("0.18",
// "656.325", "-1.5625"); non-finite values are written as 0, magnitudes clamped to kMaxPdfNumber.
void append_pdf_real32(std::string& out, float value);

// Beyond any sheet's size in points, and small enough for the fixed form to stay exact.
inline constexpr double kMaxPdfNumber = 1e9;

}  // namespace tavro::pdf
