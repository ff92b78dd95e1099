#include "pdf/annot/helvetica_widths.hpp"

#include <array>
#include <cstdint>

namespace tavro::pdf {
namespace {

// Advances in thousandths of an em of the codes 32 to 126 of the standard fonts' metrics.
constexpr std::array<std::uint16_t, 95> kRegular = {
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278,  // space to /
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556,  // 0 to ?
    1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778,  // @ to O
    667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556,   // P to _
    333, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,   // ` to o
    556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584};       // p to ~
constexpr std::array<std::uint16_t, 95> kBold = {
    278, 333, 474, 556, 556, 889, 722, 238, 333, 333, 389, 584, 278, 333, 278, 278,
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 333, 333, 584, 584, 584, 611,
    975, 722, 722, 722, 722, 667, 611, 778, 722, 278, 556, 722, 611, 833, 722, 778,
    667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 333, 278, 333, 584, 556,
    333, 556, 611, 556, 611, 556, 333, 611, 611, 278, 278, 556, 278, 889, 611, 611,
    611, 611, 389, 556, 333, 611, 556, 778, 556, 556, 500, 389, 280, 389, 584};

// The upper codes a measurement label uses; the rest of them are taken as wide as a digit.
std::uint16_t upper_width(unsigned char code, bool bold) {
  switch (code) {
    case 0xB0: return 400;                // degree
    case 0xB2: case 0xB3: return 333;     // superior two and three
    case 0xB1: case 0xD7: return 584;     // plus-minus, multiplication
    case 0xB5: return bold ? 611 : 556;   // micro
    case 0xB7: return 278;                // middle dot
    case 0xD8: return 778;                // O with stroke
    default: return 556;
  }
}

}  // namespace

double helvetica_text_width(std::string_view win_ansi, bool bold) {
  const auto& table = bold ? kBold : kRegular;
  double thousandths = 0;
  for (const char c : win_ansi) {
    const auto code = static_cast<unsigned char>(c);
    if (code >= 32 && code <= 126) thousandths += table[code - 32];
    else if (code > 126) thousandths += upper_width(code, bold);
  }
  return thousandths / 1000;
}

}  // namespace tavro::pdf
