#include "core/geometry/geom_box.hpp"

#include <cmath>

namespace tavro {

void BoxBuilder::add(const Point& p) {
  min_x_ = std::fmin(min_x_, p.x);
  max_x_ = std::fmax(max_x_, p.x);
  min_y_ = std::fmin(min_y_, p.y);
  max_y_ = std::fmax(max_y_, p.y);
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
