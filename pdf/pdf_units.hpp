#pragma once

#include "pdf/builder/document_builder.hpp"

namespace tavro::pdf {

// Page units (1/96 inch) to millimetres, as the builder takes them.
inline float units_to_mm(double units) { return static_cast<float>(units * 25.4 / 96); }

// A page x in points.
inline double x_to_points(double x) { return units_to_mm(x) * kPointsPerMillimetre; }
// A page y (downward from the sheet's top) in points upward from the page's bottom.
inline double y_to_points(double y, double page_height) {
  return units_to_mm(page_height - y) * kPointsPerMillimetre;
}

}  // namespace tavro::pdf
