#pragma once

#include <cstdint>
#include <vector>

#include "core/geometry/page_geometry.hpp"
#include "core/support/byte_pieces.hpp"

namespace tavro {

// The little-endian binary form of PageGeometry that the viewer canvas decodes. The front-end's reader
// (front-end/src/viewer/geomBin.ts) and the tests' writers and readers follow this layout; the fixture
// tools/fixtures/geom_bin_clips.json holds one buffer all of them are checked against.
//
//   "T2DG", u8 version 1, f64 width, f64 height,
//   u32 font count, per font: str family, str url,
//   u32 record count, per record a u8 tag and its fields:
//     0 shape: u8 flags; str fill (flag 1); str stroke, f32 width (flag 2); u16 n, n f32 dash (flag 4);
//              4 f32 box; u32 contour count, per contour u32 n and n pairs of f32 x, y
//     1 text:  f32 x, y, size, rotation; str text, str fill, str family
//     2 image: 6 f64 matrix; 4 f32 box; str url
//   str: u32 byte count and UTF-8 bytes. Coordinates are in page units.
//
// Shape flags 8 and up add meaning without adding fields, so a reader that knows only the first three
// still reads every record in step:
//   8   the fill, or for a clip the outline, follows the even-odd rule;
//   16  clip push: the contours are a clip outline and paint nothing; records after it, up to the
//       matching clip pop, show only inside it, and nested clips intersect. No fill or stroke flag.
//   32  clip pop: ends the innermost clip; no flag but this one, a zero box and no contours.
// A reader that ignores 16 and 32 sees shapes without paint and draws the sheet unclipped.
//
// A font's url is either the data URL of its program or empty. An empty url sends the font by its
// family alone: the viewer asks get_font for the program once per document, with the sheet it came
// with, so a document's sheets never carry a font program more than once between them.
inline constexpr char kGeomBinMagic[4] = {'T', '2', 'D', 'G'};
inline constexpr std::uint8_t kGeomBinVersion = 1;

enum class GeomBinTag : std::uint8_t { Shape = 0, Text = 1, Image = 2 };

inline constexpr std::uint8_t kGeomBinHasFill = 1;
inline constexpr std::uint8_t kGeomBinHasStroke = 2;
inline constexpr std::uint8_t kGeomBinHasDash = 4;
inline constexpr std::uint8_t kGeomBinEvenOdd = 8;
inline constexpr std::uint8_t kGeomBinClip = 16;
inline constexpr std::uint8_t kGeomBinClipEnd = 32;

// The dash count is a u16; longer dash lists keep their first values.
inline constexpr std::size_t kGeomBinMaxDash = 65535;

// The 32-bit value stored for a coordinate: rounded to nearest, beyond the float range infinite.
float geom_bin_f32(double value);

// Writes header, fonts and records, the records in parts on the data-parallel pool; the buffer is
// sized once before writing.
std::vector<std::uint8_t> encode_geom_bin(const PageGeometry& geometry);
// The same bytes as encode_geom_bin(page_geometry(page, tolerance, GeomFonts::ByFamily)), each part's
// records written as they are made (see page_geometry) and kept in the piece it was written in.
BytePieces page_geom_bin_pieces(const Page& page, double tolerance, std::size_t part_size = kGeometryPartSize);
// Those pieces joined.
std::vector<std::uint8_t> page_geom_bin(const Page& page, double tolerance,
                                        std::size_t part_size = kGeometryPartSize);

}  // namespace tavro
