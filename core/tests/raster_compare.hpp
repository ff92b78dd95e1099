#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace tavro::testing {

// An 8-bit grey picture, rows top to bottom.
struct GrayImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
};

// The SVG drawn by librsvg onto a white canvas of that size, its viewBox fitted into it.
GrayImage render_svg_gray(std::string_view svg, int width, int height);

// The SVG drawn by librsvg at scale pixels to its user unit from the canvas's top-left corner, as a
// peer draws a page at a resolution: the canvas's rounded size does not stretch the drawing.
GrayImage render_svg_gray_at(std::string_view svg, int width, int height, double scale);

// The SVG drawn by librsvg into a one-page PDF of its own size (96 user units to the inch), so a PDF
// peer can rasterise it the way it rasterises another PDF, its fonts' widths exact; false when it
// cannot be drawn or written.
bool write_svg_as_pdf(std::string_view svg, const std::filesystem::path& pdf);

// A binary (P5) PGM file such as mutool draw writes; nothing when it cannot be read.
std::optional<GrayImage> read_pgm(const std::filesystem::path& path);

// The picture's top-left width x height pixels (no more than it has).
GrayImage top_left(const GrayImage& image, int width, int height);

// How far the inked pixels (darker than near-white) of two pictures of one size agree: the smaller of
// the share of a's ink within tolerance pixels of b's and the share of b's ink within tolerance of a's;
// 1 when neither has ink.
double ink_overlap(const GrayImage& a, const GrayImage& b, int tolerance);

// Pixels inked in both pictures over pixels inked in either (intersection over union); 1 when neither
// has ink, 0 when the sizes differ.
double ink_iou(const GrayImage& a, const GrayImage& b);

}  // namespace tavro::testing
