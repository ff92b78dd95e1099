#pragma once

#include <vector>

#include "core/model/primitive.hpp"

namespace tavro::svg {

// Whether the SVG of these primitives may define a clip or a gradient: a clip group with an outline or
// a path with a gradient fill, at any depth, shown or not.
bool uses_definitions(const std::vector<Primitive>& primitives);

}  // namespace tavro::svg
