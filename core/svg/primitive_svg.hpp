#pragma once

#include <string>

#include "core/model/document.hpp"
#include "core/svg/svg_context.hpp"
#include "core/svg/svg_parts.hpp"

namespace tavro::svg {

// Appends the elements of what the page shows, its own list first, then each visible layer after a
// comment naming it; records the clip outlines and gradients the elements use in context.
void page_content_to_svg(SvgParts& parts, const Page& page, SvgContext& context);

}  // namespace tavro::svg
