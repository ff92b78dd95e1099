/*
 * Converts an arc given by its end points to centre form and evaluates points on it. The centre is
 * found in a frame with its origin halfway between the end points and its axes along the
 * ellipse's, then turned and shifted back.
 */
#include "core/geometry/arc_centre.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tavro {

Point ArcCentre::at(double theta) const {
  const double ex = rx * std::cos(theta), ey = ry * std::sin(theta);
  return {centre.x + cos_phi * ex - sin_phi * ey, centre.y + sin_phi * ex + cos_phi * ey};
}

ArcCentre arc_centre(Point start, const ArcTo& arc) {
  ArcCentre result;
  const double phi = arc.rotation * (std::numbers::pi / 180);
  result.cos_phi = std::cos(phi);
  result.sin_phi = std::sin(phi);
  const double cos_phi = result.cos_phi, sin_phi = result.sin_phi;
  const double hx = (start.x - arc.x) / 2, hy = (start.y - arc.y) / 2;
  const double x1 = cos_phi * hx + sin_phi * hy;
  const double y1 = -sin_phi * hx + cos_phi * hy;
  double rx = std::abs(arc.rx), ry = std::abs(arc.ry);
  // Above 1 the radii cannot span the end points: 10 apart with both radii 2 gives 25 / 4 = 6.25,
  // and scaling by 2.5 makes them 5.
  const double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
  if (lambda > 1) {
    rx *= std::sqrt(lambda);
    ry *= std::sqrt(lambda);
  }
  const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
  // After scaling up, the numerator is zero but for rounding, so the max keeps a tiny negative out
  // of the root.
  double k = den > 0 ? std::sqrt(std::max(0.0, (rx * rx * ry * ry - den) / den)) : 0;
  // Two centres generally fit, mirrored about the midpoint; the flags pick one through this sign.
  if (arc.large_arc == arc.sweep) k = -k;
  const double cxp = k * rx * y1 / ry, cyp = -k * ry * x1 / rx;
  result.centre = {cos_phi * cxp - sin_phi * cyp + (start.x + arc.x) / 2,
                   sin_phi * cxp + cos_phi * cyp + (start.y + arc.y) / 2};
  result.rx = rx;
  result.ry = ry;

  const double ux = (x1 - cxp) / rx, uy = (y1 - cyp) / ry;
  const double vx = (-x1 - cxp) / rx, vy = (-y1 - cyp) / ry;
  const double u_len = std::hypot(ux, uy), v_len = std::hypot(vx, vy);
  if (u_len != 0) {
    // Rounding can carry the cosine just past 1, where acos gives NaN.
    result.theta1 = std::acos(std::clamp(ux / u_len, -1.0, 1.0));
    if (uy < 0) result.theta1 = -result.theta1;
  }
  double delta = 0;
  if (u_len * v_len != 0) {
    delta = std::acos(std::clamp((ux * vx + uy * vy) / (u_len * v_len), -1.0, 1.0));
    if (ux * vy - uy * vx < 0) delta = -delta;
  }
  constexpr double kTurn = 2 * std::numbers::pi;
  // The signed angle so far is the shorter way round; a full turn makes it follow the sweep, so
  // -90 degrees becomes 270.
  if (arc.sweep && delta < 0) delta += kTurn;
  if (!arc.sweep && delta > 0) delta -= kTurn;
  result.delta = delta;
  return result;
}

}  // namespace tavro
