#pragma once

#include <string>

#include "core/model/primitive.hpp"
#include "core/svg/svg_context.hpp"

namespace tavro::svg {

// Appends the SVG element of one primitive (nothing for a hidden one).
// merge: the primitive stands in the page's top list, whose clip groups are merged.
void primitive_to_svg(std::string& out, const Primitive& primitive, SvgContext& context, bool merge);

}  // namespace tavro::svg
