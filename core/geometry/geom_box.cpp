/*
 * Feeds all polylines' points through one BoxBuilder; with no points the box is all zeros.
 */
#include "core/geometry/geom_box.hpp"

namespace tavro {

GeomBox polylines_box(const std::vector<std::vector<Point>>& polylines) {
  BoxBuilder builder;
  for (const auto& polyline : polylines) {
    for (const Point& p : polyline) builder.add(p);
  }
  return builder.box();
}

}  // namespace tavro
