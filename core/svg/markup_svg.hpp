#pragma once

#include <string>
#include <string_view>

#include "core/model/document.hpp"

namespace tavro::svg {

// The escaped text made safe inside an XML comment: in each run of hyphens every second one becomes "_".
void append_comment_text(std::string& out, std::string_view text);

// A measurement (comment, line, label at the midpoint) or a comment mark (comment, dot, label).
void markup_to_svg(std::string& out, const PageMarkup& markup);

}  // namespace tavro::svg
