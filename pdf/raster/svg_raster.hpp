#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/support/result.hpp"

namespace tavro::pdf {

// cairo's image surfaces hold at most this many pixels a side.
inline constexpr std::uint32_t kMaxSurfaceSide = 32767;
// A page is drawn in bands of at most this many bytes of pixels (and at most kMaxSurfaceSide rows, and
// columns of tiles where it is wider than that), so no page needs its whole raster in memory.
inline constexpr std::uint64_t kBandBytes = std::uint64_t{128} << 20;

// The sheet's pixels as one Flate-compressed stream of 8-bit RGB rows from the top.
struct DeflatedRaster {
  std::string samples;
};

// Why a raster could not be made: the SVG did not parse or draw, or a band's surface could not be had.
struct RasterFailure {
  enum class Kind { Svg, Surface, Compression } kind;
  std::string description;
};

// Renders the SVG onto an opaque white raster of width x height pixels under scale(scale, scale),
// the SVG's origin on the raster's top-left corner, with the fonts of the calling thread.
Result<DeflatedRaster, RasterFailure> rasterize_svg(std::string_view svg, std::uint32_t width, std::uint32_t height,
                                                     float scale);

}  // namespace tavro::pdf
