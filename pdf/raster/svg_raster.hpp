#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/support/result.hpp"
#include "core/svg/page_svg.hpp"

namespace tavro::pdf {

// cairo's image surfaces hold at most this many pixels a side.
inline constexpr std::uint32_t kMaxSurfaceSide = 32767;
// A page is drawn in bands (of at most kMaxSurfaceSide rows, and columns of tiles where it is wider
// than that), so no page needs its whole raster in memory. Each band draws the whole SVG again,
// clipped, which costs about in proportion to the SVG's length; filling and compressing a band cost
// in proportion to its pixels, and are fastest while the band stays in the cache. A band has
// kBandPixelsPerSvgByte pixels for every byte of SVG, within these bounds (4 bytes a pixel): a walk
// of the SVG costs about as much as filling and compressing 10 pixels a byte, so at 32 the walks
// take a fraction of the time and an A3 sheet at 150 dpi is drawn in one band. A walk also costs
// more than its bytes say (laying out its text above all), so a band has at least 3 Mi pixels (12 MiB):
// an A4 or letter sheet at 150 dpi is drawn in one band however short its SVG.
inline constexpr std::uint64_t kBandPixelsPerSvgByte = 32;
inline constexpr std::uint64_t kMinBandPixels = std::uint64_t{3} << 20;
inline constexpr std::uint64_t kMaxBandPixels = std::uint64_t{8} << 20;

// Band memory handed from sheet to sheet of one export, so that it is had (and its pages touched) once
// for each sheet drawn at a time rather than once a sheet. Safe to share between threads.
class BandBuffers {
 public:
  using Buffer = std::vector<std::uint32_t>;
  Buffer take();
  void give(Buffer buffer);

 private:
  std::mutex mutex_;
  std::vector<Buffer> free_;
};

// The sheet's pixels as one zlib stream of 8-bit RGB rows from the top, each row PNG-filtered.
struct DeflatedRaster {
  std::vector<std::uint8_t> samples;
};

// Why a raster could not be made: the SVG did not parse or draw, or a band's surface could not be had.
struct RasterFailure {
  enum class Kind { Svg, Surface, Compression } kind;
  std::string description;
};

// librsvg loads documents of at most about this many elements, so a larger sheet is drawn from several.
inline constexpr std::size_t kMaxSvgElements = 1'000'000;

// Whether the sheet's documents may be drawn while other threads draw theirs: they have no text, whose
// layout (pango and cairo's FreeType glyph loading) fails on several threads at once. Images may: each
// document decodes its own, through gdk-pixbuf loaders, which must all be thread-safe.
bool drawn_alongside_others(const RasterSvgs& sheet);

// A sheet's documents read for drawing. A sheet of one document holds its tree for all the bands; of
// several, each band parses them again one at a time, so that a single document's tree is held at once.
class ParsedSheet {
 public:
  struct State;
  explicit ParsedSheet(std::unique_ptr<State> state);
  ParsedSheet(ParsedSheet&&) noexcept;
  ParsedSheet& operator=(ParsedSheet&&) noexcept;
  ~ParsedSheet();
  const State& state() const { return *state_; }

 private:
  std::unique_ptr<State> state_;
};

// Parses the sheet when it is one document; needs no fonts, so any thread may do it.
Result<ParsedSheet, RasterFailure> parse_sheet(const RasterSvgs& sheet);

// Renders the sheet's documents, one over another in order, onto an opaque white raster of width x
// height pixels under scale(scale, scale), their origin on the raster's top-left corner, with the fonts
// of the calling thread.
Result<DeflatedRaster, RasterFailure> rasterize_svg(const RasterSvgs& sheet, const ParsedSheet& parsed,
                                                     std::uint32_t width, std::uint32_t height, float scale,
                                                     BandBuffers& buffers);

}  // namespace tavro::pdf
