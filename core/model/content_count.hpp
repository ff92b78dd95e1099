#pragma once

#include <cstddef>
#include <vector>

#include "core/model/primitive.hpp"

namespace tavro {

// What the size of an output follows: the primitives of a list and of the groups in it (groups
// themselves not counted), and their points (a path's commands, a line's two ends).
struct ContentCount {
  std::size_t leaves = 0, points = 0;
};
ContentCount content_count(const std::vector<Primitive>& list);

}  // namespace tavro
