#pragma once

#include <string>
#include <vector>

#include "core/model/page_walk.hpp"

namespace tavro {

// What a page holds, hidden layers included, in painting order; duplicates are kept, nothing is sorted.
std::vector<std::string> image_names(const Page& page);
std::vector<std::string> font_uris(const Page& page);

// The text of every Text the walk reaches, one space between pieces; empty texts are left out.
std::string page_text(const Page& page, const WalkOptions& options = {});

}  // namespace tavro
