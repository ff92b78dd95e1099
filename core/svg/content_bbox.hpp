#pragma once

#include <optional>
#include <vector>

#include "core/model/primitive.hpp"

namespace tavro::svg {

struct ContentBox {
  double min_x, min_y, max_x, max_y;
};

// The extent of the primitives' defining points under m; absent when no point was met.
std::optional<ContentBox> content_bbox(const std::vector<Primitive>& primitives, const Matrix& m);

}  // namespace tavro::svg
