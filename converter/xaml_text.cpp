/*
 * Turns model values into the attribute text of XAML page markup, appending to a string the caller
 * owns. Numbers are the base: path data and matrices are built from them, and they try an integer
 * form, then a fast scaled form, then to_chars. Paints come down to a single colour, written as
 * hex digits.
 */
#include "converter/xaml_text.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

#include "converter/unicode_names.hpp"
#include "core/model/color_css.hpp"

namespace tavro::converter {
namespace {

// Whole numbers below this magnitude are written as 64-bit integers, larger ones in fixed notation.
constexpr double kIntegerLimit = 1e15;
// Must stay even, as the decimals are written in pairs, and must match the power of ten in
// kDecimalScale.
constexpr int kDecimals = 10;

}  // namespace

namespace {

// Values below this magnitude times 10^10 stay below 2^53, where every whole number is a double.
constexpr double kScaledLimit = 9e5;
constexpr std::int64_t kDecimalScale = 10'000'000'000;

// The value times 10^10 rounded to nearest, when that can be told without its decimal expansion: the
// product's rounding error is recovered exactly by a fused multiply-add. Values too near a half, or too
// large, are left to to_chars.
std::optional<std::int64_t> scaled_by_decimals(double value) {
  // Written as a negated comparison so that NaN is turned away too.
  if (!(std::fabs(value) < kScaledLimit)) return std::nullopt;
  constexpr double kScale = static_cast<double>(kDecimalScale);
  const double product = value * kScale;
  const double error = std::fma(value, kScale, -product);
  const double whole = std::nearbyint(product);
  // The two distances together bound how far the exact product lies from whole. For 0.00048828125
  // the product is exactly 4882812.5, a distance of 0.5, so the value is left to to_chars.
  if (std::fabs(product - whole) + std::fabs(error) >= 0.5) return std::nullopt;
  return static_cast<std::int64_t>(whole);
}

// The two digits of every number below 100.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int n = 0; n < 100; ++n) {
    // The pair for n starts at 2n: 47 puts '4' at 94 and '7' at 95.
    pairs[2 * n] = static_cast<char>('0' + n / 10);
    pairs[2 * n + 1] = static_cast<char>('0' + n % 10);
  }
  return pairs;
}();

// The whole and decimal digits of |scaled| / 10^10, trailing zeros of the decimals left out.
void append_scaled(std::string& out, bool negative, std::int64_t scaled) {
  const std::uint64_t magnitude = static_cast<std::uint64_t>(scaled < 0 ? -scaled : scaled);
  char buffer[40];
  char* at = buffer;
  if (negative) *at++ = '-';
  at = std::to_chars(at, buffer + sizeof buffer, magnitude / kDecimalScale).ptr;
  std::uint64_t decimals = magnitude % kDecimalScale;
  if (decimals != 0) {
    *at++ = '.';
    // Fills the pairs from the last to the first, which keeps leading zeros. For 2.5, scaled is
    // 25000000000: the decimals 5000000000 give four pairs "00" and then "50", and trimming leaves
    // "2.5".
    for (int pair = kDecimals / 2 - 1; pair >= 0; --pair, decimals /= 100) {
      std::memcpy(at + 2 * pair, kDigitPairs.data() + 2 * (decimals % 100), 2);
    }
    // Some decimal is not zero here, so the trimming ends before it reaches the point.
    at += kDecimals;
    while (at[-1] == '0') --at;
  }
  out.append(buffer, at);
}

}  // namespace

void append_xaml_number(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += '0';
    return;
  }
  char buffer[400];
  // The limit also guards the cast, which is undefined for a double outside the 64-bit range.
  if (std::fabs(value) < kIntegerLimit) {
    const auto whole = static_cast<std::int64_t>(value);
    // True for whole values alone. It holds for -0.0 as well, which therefore comes out as "0".
    if (static_cast<double>(whole) == value) {
      out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, whole).ptr);
      return;
    }
  }
  if (const auto scaled = scaled_by_decimals(value)) {
    append_scaled(out, value < 0, *scaled);
    return;
  }
  // Reached by values close to a half at the tenth decimal and by those too large for the steps
  // above.
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, kDecimals).ptr;
  std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  while (!text.empty() && text.back() == '0') text.remove_suffix(1);
  while (!text.empty() && text.back() == '.') text.remove_suffix(1);
  if (text.empty() || text == "-") out += '0';
  else out.append(text);
}

std::string xaml_number(double value) {
  std::string out;
  append_xaml_number(out, value);
  return out;
}

std::string xaml_name(std::string_view text) { return replace_non_alphanumeric(text, "-./_"); }

namespace {

void append_hex_byte(std::string& out, int byte) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += kDigits[(byte >> 4) & 0xf];
  out += kDigits[byte & 0xf];
}

}  // namespace

void append_xaml_color(std::string& out, const Color& color) {
  out += '#';
  // A NaN alpha counts as opaque and writes no alpha byte.
  if (!(color.a >= 1 || std::isnan(color.a))) append_hex_byte(out, channel_byte(color.a));
  append_hex_byte(out, channel_byte(color.r));
  append_hex_byte(out, channel_byte(color.g));
  append_hex_byte(out, channel_byte(color.b));
}

void append_paint_xaml(std::string& out, const Paint& paint) {
  visit_unboxed(
      [&](const auto& p) {
        using T = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<T, SolidPaint>) append_xaml_color(out, p.color);
        else if constexpr (!std::is_same_v<T, NoPaint>) {
          // Paints other than solid and none must have stops, or this does not compile.
          if (!p.stops.empty()) append_xaml_color(out, p.stops.front().color);
        }
      },
      paint);
}

void append_path_data_xaml(std::string& out, const std::vector<PathCommand>& commands) {
  // Trimming at the end stops here, so a space that was already in out survives.
  const std::size_t start = out.size();
  const auto point = [&](double x, double y) {
    append_xaml_number(out, x);
    out += ',';
    append_xaml_number(out, y);
    out += ' ';
  };
  for (const PathCommand& command : commands) {
    std::visit(
        [&](const auto& c) {
          using T = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<T, MoveTo>) {
            out += "M ";
            point(c.x, c.y);
          } else if constexpr (std::is_same_v<T, LineTo>) {
            out += "L ";
            point(c.x, c.y);
          } else if constexpr (std::is_same_v<T, QuadTo>) {
            out += "Q ";
            point(c.x1, c.y1);
            point(c.x, c.y);
          } else if constexpr (std::is_same_v<T, CubicTo>) {
            out += "C ";
            point(c.x1, c.y1);
            point(c.x2, c.y2);
            point(c.x, c.y);
          } else if constexpr (std::is_same_v<T, ArcTo>) {
            out += "A ";
            point(c.rx, c.ry);
            append_xaml_number(out, c.rotation);
            // The rotation leaves no space behind it, so this flag brings its own: 30 with false
            // and true gives "30 0 1 ".
            out += c.large_arc ? " 1 " : " 0 ";
            out += c.sweep ? "1 " : "0 ";
            point(c.x, c.y);
          } else {
            // Takes every command type not named above, so a new one needs its own branch or it is
            // written as a close.
            out += "Z ";
          }
        },
        command);
  }
  while (out.size() > start && out.back() == ' ') out.pop_back();
}

void append_matrix_xaml(std::string& out, const Matrix& m) {
  // A comma goes before each number but the first, which leaves nothing to trim.
  bool first = true;
  for (const double value : {m.a, m.b, m.c, m.d, m.e, m.f}) {
    if (!first) out += ',';
    append_xaml_number(out, value);
    first = false;
  }
}

}  // namespace tavro::converter
