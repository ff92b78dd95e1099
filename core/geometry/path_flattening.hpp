#pragma once

#include <vector>

#include "core/model/geometry_types.hpp"

namespace tavro {

// Flattens path commands under m (of length factor scale) into sub-polylines of at least two points,
// which replace those of contours; the buffers contours held are filled again.
void flatten_path(std::vector<std::vector<Point>>& contours, const std::vector<PathCommand>& commands,
                  const Matrix& m, double scale);

}  // namespace tavro
