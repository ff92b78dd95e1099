#pragma once

#include <cmath>
#include <vector>

#include "core/geometry/page_geometry.hpp"

namespace tavro {

// Smallest and largest x and y over all points, values that are not numbers ignored;
// [0, 0, 0, 0] when the smallest x is not finite (no usable point).
class BoxBuilder {
 public:
  void add(const Point& p);
  GeomBox box() const;

 private:
  double min_x_ = INFINITY, min_y_ = INFINITY, max_x_ = -INFINITY, max_y_ = -INFINITY;
};

GeomBox polylines_box(const std::vector<std::vector<Point>>& polylines);

}  // namespace tavro
