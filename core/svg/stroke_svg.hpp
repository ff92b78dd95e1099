#pragma once

#include <string>

#include "core/model/geometry_types.hpp"

namespace tavro::svg {

// The stroke width to write under the accumulated stroke scale (device units per unit): a stroke
// thinner than a device unit becomes 0.5 with a
// non-scaling effect (dashed ones scale, keeping their dashes in page units), or one device unit when
// rasterized.
double stroke_width(const StrokeStyle& stroke, double stroke_scale, bool raster);

// Appends vector-effect, stroke-dasharray, stroke-linecap and stroke-linejoin as they apply.
void stroke_attrs(std::string& out, const StrokeStyle& stroke, double stroke_scale, bool raster);

}  // namespace tavro::svg
