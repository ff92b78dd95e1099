#pragma once

#include <vector>

#include "core/model/document.hpp"
#include "core/svg/page_svg.hpp"

namespace tavro::pdf {

// Rewrites each text of the sheet's raster SVGs as a path of its glyphs' outlines, laid out as librsvg
// lays out the page SVG's text: the sheet's font the text names, or the system face fontconfig matches
// to its family list (also for characters the sheet's font lacks). Drawing outlines needs no text
// layout, which is not safe on several threads at once. A text no face is found for is left as it is;
// svgs.content.text then tells whether any is left.
void outline_texts(RasterSvgs& svgs, const std::vector<Resource>& resources);

}  // namespace tavro::pdf
