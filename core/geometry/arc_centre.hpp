#pragma once

#include "core/model/geometry_types.hpp"

namespace tavro {

// An elliptical arc in centre form: points centre + R(φ)·(rx·cos t, ry·sin t) for t from theta1 over
// delta (radians, signed).
struct ArcCentre {
  Point centre;
  double rx = 0, ry = 0;
  double cos_phi = 1, sin_phi = 0;
  double theta1 = 0, delta = 0;

  Point at(double theta) const;
};

// The end-point to centre conversion of SVG 1.1 (appendix F.6.5, radii too small for the end points
// scaled up as F.6.6 says). The caller rules out zero radii and equal end points.
ArcCentre arc_centre(Point start, const ArcTo& arc);

}  // namespace tavro
