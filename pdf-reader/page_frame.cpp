#include "pdf-reader/page_frame.hpp"

#include <cmath>

namespace tavro::pdf_reader {

PageFrame page_frame(const PageBox& box) {
  const double s = kPageUnitsPerPoint;
  const double w = box.width_pt, h = box.height_pt;
  // (u, v) = (x - x0, y - y0) is the point inside the box, y up; each quarter turn is clockwise.
  switch (box.rotation) {
    case 90:  // X = v, Y = u
      return {h * s, w * s, {0, s, s, 0, -s * box.y0, -s * box.x0}};
    case 180:  // X = w - u, Y = v
      return {w * s, h * s, {-s, 0, 0, s, s * (w + box.x0), -s * box.y0}};
    case 270:  // X = h - v, Y = w - u
      return {h * s, w * s, {0, -s, -s, 0, s * (h + box.y0), s * (w + box.x0)}};
    default:  // X = u, Y = h - v
      return {w * s, h * s, {s, 0, 0, -s, -s * box.x0, s * (h + box.y0)}};
  }
}

Matrix initial_content_matrix(const PageFrame& frame) {
  const Matrix& m = frame.to_page;
  return {m.a, -m.b, m.c, -m.d, m.e, frame.height - m.f};
}

int normalized_rotation(double degrees) {
  if (!std::isfinite(degrees) || std::fmod(degrees, 90) != 0) return 0;
  const double turns = std::fmod(std::fmod(degrees / 90, 4) + 4, 4);
  return static_cast<int>(turns) * 90;
}

}  // namespace tavro::pdf_reader
