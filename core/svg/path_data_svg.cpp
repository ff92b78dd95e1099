/*
 * Turns path commands into the text of a path's d attribute. Each command type has its own
 * command_text overload, picked by visiting the variant, and the letters are upper case because
 * the stored coordinates are absolute.
 */
#include "core/svg/path_data_svg.hpp"

#include "core/support/plain_number.hpp"
#include "core/svg/svg_attributes.hpp"

namespace tavro::svg {
namespace {

void command_text(std::string& out, const MoveTo& c) {
  out += 'M';
  point_text(out, c.x, c.y);
}
void command_text(std::string& out, const LineTo& c) {
  out += 'L';
  point_text(out, c.x, c.y);
}
void command_text(std::string& out, const QuadTo& c) {
  out += 'Q';
  // SVG wants control points before the end point, though the command names its end point plainly
  // x and y.
  point_text(out, c.x1, c.y1);
  out += ' ';
  point_text(out, c.x, c.y);
}
void command_text(std::string& out, const CubicTo& c) {
  out += 'C';
  point_text(out, c.x1, c.y1);
  out += ' ';
  point_text(out, c.x2, c.y2);
  out += ' ';
  point_text(out, c.x, c.y);
}
void command_text(std::string& out, const ArcTo& c) {
  out += 'A';
  point_text(out, c.rx, c.ry);
  out += ' ';
  append_plain_number(out, c.rotation);
  out += c.large_arc ? " 1" : " 0";
  // The space after the sweep flag keeps it apart from the end point; large arc without sweep
  // gives " 1 0 ".
  out += c.sweep ? " 1 " : " 0 ";
  point_text(out, c.x, c.y);
}
void command_text(std::string& out, const ClosePath&) { out += 'Z'; }

}  // namespace

void path_data_to_svg(std::string& out, const std::vector<PathCommand>& commands) {
  for (const PathCommand& command : commands) {
    std::visit([&](const auto& c) { command_text(out, c); }, command);
    out += ' ';
  }
}

}  // namespace tavro::svg
