/*
 * Finds the glyphs in a greyscale picture of a text line by its blank columns, and measures where
 * the ink of a column range is centred.
 */
#include "glyph_ink.hpp"

namespace tavro::pdf::testing {
namespace {

// Pixels run row by row and 255 is white; values from 224 up count as blank, so faint smoothing
// does not join neighbouring glyphs.
bool inked_column(const tavro::testing::GrayImage& image, int x) {
  for (int y = 0; y < image.height; ++y)
    if (image.pixels[std::size_t(y) * image.width + x] < 224) return true;
  return false;
}

}  // namespace

tavro::testing::GrayImage gray(GreyImage render) { return {render.width, render.height, std::move(render.pixels)}; }

std::vector<std::pair<int, int>> glyph_columns(const tavro::testing::GrayImage& image) {
  std::vector<std::pair<int, int>> runs;
  for (int x = 0; x < image.width; ++x) {
    if (!inked_column(image, x)) continue;
    const int start = x;
    while (x < image.width && inked_column(image, x)) ++x;
    // x is now one past the run, so ranges are half-open.
    runs.push_back({start, x});
  }
  // In a picture 20 wide, runs {4, 8} and {12, 15} become {0, 10} and {10, 20}.
  std::vector<std::pair<int, int>> widened;
  for (std::size_t i = 0; i < runs.size(); ++i)
    widened.push_back({i == 0 ? 0 : (runs[i - 1].second + runs[i].first) / 2,
                       i + 1 == runs.size() ? image.width : (runs[i].second + runs[i + 1].first) / 2});
  return widened;
}

std::pair<double, double> ink_centre(const tavro::testing::GrayImage& image, std::pair<int, int> columns) {
  double sum_x = 0, sum_y = 0, weight = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = columns.first; x < columns.second; ++x) {
      const double ink = 255 - image.pixels[std::size_t(y) * image.width + x];
      sum_x += ink * x;
      sum_y += ink * y;
      weight += ink;
    }
  // Columns without ink would divide by zero.
  if (!(weight > 0)) return {0, 0};
  return {sum_x / weight, sum_y / weight};
}

}  // namespace tavro::pdf::testing
