#pragma once

#include <string>
#include <vector>

#include "core/model/primitive.hpp"

namespace tavro {

// Depth-first walks shared by the DWFx reader and writer; duplicates are kept, nothing is sorted.
void collect_image_names(const std::vector<Primitive>& primitives, std::vector<std::string>& names);
void collect_font_uris(const std::vector<Primitive>& primitives, std::vector<std::string>& uris);

}  // namespace tavro
