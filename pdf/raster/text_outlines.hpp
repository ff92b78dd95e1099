#pragma once

#include <cstddef>
#include <vector>

#include "core/model/document.hpp"
#include "core/svg/page_svg.hpp"

namespace tavro::pdf {

// Rewrites each text of the sheet's raster SVGs as a path of its glyphs' outlines, laid out as librsvg
// lays out the page SVG's text: the sheet's font the text names, or the system face fontconfig matches
// to its family list (also for characters the sheet's font lacks). Drawing outlines needs no text
// layout, which is not safe on several threads at once. A text no face is found for is left as it is,
// and so are the texts of a document after its outlines have made it most_growth bytes longer (a sheet
// of very much text would grow without bound); svgs.content.text then tells whether any is left.
inline constexpr std::size_t kMostOutlineGrowth = std::size_t{64} << 20;
void outline_texts(RasterSvgs& svgs, const std::vector<Resource>& resources,
                   std::size_t most_growth = kMostOutlineGrowth);

}  // namespace tavro::pdf
