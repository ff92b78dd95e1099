#pragma once

#include <pugixml.hpp>

#include "core/dwfx/xaml_path_data.hpp"

namespace tavro::dwfx {

// A PathGeometry element: its Figures markup, else its PathFigure elements (poly-line, poly-Bézier,
// poly-quadratic and arc segments); FillRule NonZero, or even-odd by default.
PathGeometry parse_path_geometry_element(pugi::xml_node geometry);

}  // namespace tavro::dwfx
