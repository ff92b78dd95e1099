#include "converter/xaml_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "converter/unicode_names.hpp"
#include "core/model/color_css.hpp"

namespace tavro::converter {
namespace {

// Whole numbers below this magnitude are written as 64-bit integers, larger ones in fixed notation.
constexpr double kIntegerLimit = 1e15;
constexpr int kDecimals = 10;

}  // namespace

void append_xaml_number(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += '0';
    return;
  }
  char buffer[400];
  if (value == std::trunc(value) && std::fabs(value) < kIntegerLimit) {
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::int64_t>(value)).ptr;
    out.append(buffer, end);
    return;
  }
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

std::string xaml_color(const Color& color) {
  char text[16];
  const int r = channel_byte(color.r), g = channel_byte(color.g), b = channel_byte(color.b);
  if (color.a >= 1 || std::isnan(color.a)) {
    std::snprintf(text, sizeof text, "#%02x%02x%02x", r, g, b);
  } else {
    std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", channel_byte(color.a), r, g, b);
  }
  return text;
}

std::string paint_to_xaml(const Paint& paint) {
  const auto first_stop = [](const std::vector<GradientStop>& stops) {
    return stops.empty() ? std::string() : xaml_color(stops.front().color);
  };
  return visit_unboxed(
      [&](const auto& p) -> std::string {
        using T = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<T, NoPaint>) return "";
        else if constexpr (std::is_same_v<T, SolidPaint>) return xaml_color(p.color);
        else return first_stop(p.stops);
      },
      paint);
}

std::string path_data_to_xaml(const std::vector<PathCommand>& commands) {
  std::string out;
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
            out += c.large_arc ? " 1 " : " 0 ";
            out += c.sweep ? "1 " : "0 ";
            point(c.x, c.y);
          } else {
            out += "Z ";
          }
        },
        command);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string matrix_to_xaml(const Matrix& m) {
  std::string out;
  for (const double value : {m.a, m.b, m.c, m.d, m.e, m.f}) {
    if (!out.empty()) out += ',';
    append_xaml_number(out, value);
  }
  return out;
}

}  // namespace tavro::converter
