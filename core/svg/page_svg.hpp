#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/model/document.hpp"

namespace tavro {

// One sheet as a self-contained SVG document. raster only changes how hair-thin strokes are written:
// one device unit wide for a rasterizer instead of a non-scaling half unit.
std::string page_to_svg(const Page& page, bool raster);

// The sheet's raster SVG as documents to draw one over another in order, each of at most max_elements
// elements (an item of more stays whole): the one document of page_to_svg(page, true) when it fits.
// Groups cut between documents are opened again, with their transform and clip, in the next.
std::vector<std::string> page_to_raster_svgs(const Page& page, std::size_t max_elements);

// "none", the solid colour, or a gradient's first stop colour ("none" without stops).
std::string paint_to_css(const Paint& paint);

}  // namespace tavro
