#pragma once

#include <vector>

#include "core/model/geometry_types.hpp"

namespace tavro {

// Flattens path commands under m (of length factor scale) into sub-polylines of at least two points.
std::vector<std::vector<Point>> flatten_path(const std::vector<PathCommand>& commands, const Matrix& m,
                                             double scale);

}  // namespace tavro
