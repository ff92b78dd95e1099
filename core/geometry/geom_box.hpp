#pragma once

#include <cmath>
#include <vector>

#include "core/geometry/page_geometry.hpp"

namespace tavro {

// Smallest and largest x and y over all points, values that are not numbers ignored;
// [0, 0, 0, 0] when the smallest x is not finite (no usable point).
class BoxBuilder {
 public:
  void add(const Point& p) {
    min_x_ = lower(min_x_, p.x);
    max_x_ = higher(max_x_, p.x);
    min_y_ = lower(min_y_, p.y);
    max_y_ = higher(max_y_, p.y);
  }
  GeomBox box() const {
    if (!std::isfinite(min_x_)) return {0, 0, 0, 0};
    return {min_x_, min_y_, max_x_, max_y_};
  }

 private:
  // std::fmin and std::fmax as the C library computes them, without a call per point: a value that is
  // not a number is passed over, and of equal values (zeros of both signs) the new one is kept.
  static double lower(double low, double value) { return low < value || std::isnan(value) ? low : value; }
  static double higher(double high, double value) { return high > value || std::isnan(value) ? high : value; }

  double min_x_ = INFINITY, min_y_ = INFINITY, max_x_ = -INFINITY, max_y_ = -INFINITY;
};

GeomBox polylines_box(const std::vector<std::vector<Point>>& polylines);

// The box BoxBuilder gives for the points a and b, without its checks for values that are not numbers
// where there are none.
inline GeomBox two_point_box(const Point& a, const Point& b) {
  if (std::isnan(a.x + a.y + b.x + b.y)) {  // a value is not a number, or infinities of both signs
    BoxBuilder box;
    box.add(a);
    box.add(b);
    return box.box();
  }
  // Of equal values the second is taken, as BoxBuilder takes the new one.
  const double min_x = a.x < b.x ? a.x : b.x;
  if (!std::isfinite(min_x)) return {0, 0, 0, 0};
  return {min_x, a.y < b.y ? a.y : b.y, a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y};
}

}  // namespace tavro
