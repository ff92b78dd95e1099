#pragma once

#include "core/model/geometry_types.hpp"

namespace tavro::pdf_reader {

// Points per inch over page units per inch: PDF lengths times this are page units.
inline constexpr double kPageUnitsPerPoint = 96.0 / 72.0;

// Where a page's default user space lands on the sheet: the page box's lower-left corner, its size in
// points and the page's clockwise quarter turns.
struct PageBox {
  double x0 = 0, y0 = 0;
  double width_pt = 0, height_pt = 0;
  int rotation = 0;  // 0, 90, 180 or 270
};

// The sheet seen from a page: its size in page units and the map from PDF default user space into page
// units (y down), the page box's display corner at the sheet's top-left.
struct PageFrame {
  double width = 0, height = 0;
  Matrix to_page;

  Point map(double x, double y) const {
    return {to_page.a * x + to_page.c * y + to_page.e, to_page.b * x + to_page.d * y + to_page.f};
  }
};

PageFrame page_frame(const PageBox& box);

// The page's starting transformation for content drawn in y-up space that is flipped afterwards
// (page y = height - y): to_page followed by that flip.
Matrix initial_content_matrix(const PageFrame& frame);

// A /Rotate value as 0, 90, 180 or 270; values that are not a whole multiple of 90 count as 0.
int normalized_rotation(double degrees);

}  // namespace tavro::pdf_reader
