#include "core/geometry/geom_box.hpp"

#include <cmath>

namespace tavro {

namespace {

// std::fmin and std::fmax as the C library computes them, without a call per point: a value that is not
// a number is passed over, and of equal values (zeros of both signs) the new one is kept.
double lower(double low, double value) { return low < value || std::isnan(value) ? low : value; }
double higher(double high, double value) { return high > value || std::isnan(value) ? high : value; }

}  // namespace

void BoxBuilder::add(const Point& p) {
  min_x_ = lower(min_x_, p.x);
  max_x_ = higher(max_x_, p.x);
  min_y_ = lower(min_y_, p.y);
  max_y_ = higher(max_y_, p.y);
}

GeomBox BoxBuilder::box() const {
  if (!std::isfinite(min_x_)) return {0, 0, 0, 0};
  return {min_x_, min_y_, max_x_, max_y_};
}

GeomBox polylines_box(const std::vector<std::vector<Point>>& polylines) {
  BoxBuilder builder;
  for (const auto& polyline : polylines) {
    for (const Point& p : polyline) builder.add(p);
  }
  return builder.box();
}

}  // namespace tavro
