#pragma once

#include <optional>

#include "core/model/document.hpp"

namespace tavro::svg {

struct ContentBox {
  double min_x, min_y, max_x, max_y;
};

// The extent of the defining points of what the page shows; absent when no point was met.
std::optional<ContentBox> content_bbox(const Page& page);

}  // namespace tavro::svg
