#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/document.hpp"
#include "core/svg/svg_content.hpp"

namespace tavro {

// One sheet as a self-contained SVG document. raster only changes how hair-thin strokes are written:
// for a rasterizer drawing pixels_per_unit pixels per page unit, a stroke thinner than a pixel is one
// pixel wide, instead of a non-scaling half unit.
std::string page_to_svg(const Page& page, bool raster, double pixels_per_unit = 1);

// Whether write_page_svg hands the sheet's text out as it is written: a sheet whose SVG defines clips
// or gradients is written whole first, the definitions going before the body that names them.
bool page_svg_in_pieces(const Page& page);
// The text of page_to_svg(page, false) handed to piece in order, in pieces that each end after an
// ASCII byte, never held whole when page_svg_in_pieces. A sheet's long lists are written on the
// data-parallel pool: piece may then be called on a thread of the pool, one call at a time. Given a
// step, piece receives instead what step appends to its out of each part of the text (the part
// escaped, say): the parts each end after an ASCII byte, and step runs where they are written, on
// several threads at once, so that only the hand-over in order is left to one.
void write_page_svg(const Page& page, const std::function<void(std::string_view)>& piece,
                    const std::function<void(std::string_view part, std::string& out)>& step = {});

// The sheet's raster SVG as documents to draw one over another in order, each of at most max_elements
// elements (an item of more stays whole): the one document of page_to_svg(page, true, pixels_per_unit)
// when it fits. Groups cut between documents are opened again, with their transform and clip, in the next.
struct RasterSvgs {
  std::vector<std::string> documents;
  SvgContent content;
};
RasterSvgs page_to_raster_svgs(const Page& page, double pixels_per_unit, std::size_t max_elements);

// "none", the solid colour, or a gradient's first stop colour ("none" without stops).
std::string paint_to_css(const Paint& paint);

}  // namespace tavro
