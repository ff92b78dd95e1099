#pragma once

#include <vector>

#include "core/geometry/page_geometry.hpp"

namespace tavro {

// Ramer-Douglas-Peucker thinning of every sub-polyline of four or more points of the shape. Splits far
// deeper than a balanced split would go also keep the middle point, which bounds the work on any
// input at n log n.
void simplify_shape(GeomShape& shape, double tolerance_squared);

}  // namespace tavro
