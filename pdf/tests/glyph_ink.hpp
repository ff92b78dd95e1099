#pragma once

#include <utility>
#include <vector>

#include "core/tests/raster_compare.hpp"
#include "pdf/tests/peer_checks.hpp"

namespace tavro::pdf::testing {

// A peer's drawing as the comparison helpers take it.
tavro::testing::GrayImage gray(GreyImage render);

// The column ranges of the glyphs of a line of text as the picture shows them, each widened to halfway
// across the blank columns beside it.
std::vector<std::pair<int, int>> glyph_columns(const tavro::testing::GrayImage& image);

// The mean point of the ink between the columns, weighted by its darkness.
std::pair<double, double> ink_centre(const tavro::testing::GrayImage& image, std::pair<int, int> columns);

}  // namespace tavro::pdf::testing
