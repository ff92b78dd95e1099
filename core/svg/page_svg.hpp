#pragma once

#include <string>

#include "core/model/document.hpp"

namespace tavro {

// One sheet as a self-contained SVG document. raster only changes how hair-thin strokes are written:
// one device unit wide for a rasterizer instead of a non-scaling half unit.
std::string page_to_svg(const Page& page, bool raster);

// "none", the solid colour, or a gradient's first stop colour ("none" without stops).
std::string paint_to_css(const Paint& paint);

}  // namespace tavro
