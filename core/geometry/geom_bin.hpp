#pragma once

#include <cstdint>
#include <vector>

#include "core/geometry/page_geometry.hpp"

namespace tavro {

// The little-endian binary form of PageGeometry that the viewer canvas decodes.
inline constexpr char kGeomBinMagic[4] = {'T', '2', 'D', 'G'};
inline constexpr std::uint8_t kGeomBinVersion = 1;

enum class GeomBinTag : std::uint8_t { Shape = 0, Text = 1, Image = 2 };

// Shape flags: which optional fields follow.
inline constexpr std::uint8_t kGeomBinHasFill = 1;
inline constexpr std::uint8_t kGeomBinHasStroke = 2;
inline constexpr std::uint8_t kGeomBinHasDash = 4;
// The fill follows the even-odd rule; no field follows for it.
inline constexpr std::uint8_t kGeomBinEvenOdd = 8;

// The dash count is a u16; longer dash lists keep their first values.
inline constexpr std::size_t kGeomBinMaxDash = 65535;

// The 32-bit value stored for a coordinate: rounded to nearest, beyond the float range infinite.
float geom_bin_f32(double value);

// Writes header, fonts and records; the buffer is sized once before writing.
std::vector<std::uint8_t> encode_geom_bin(const PageGeometry& geometry);

}  // namespace tavro
