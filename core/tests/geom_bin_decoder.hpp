#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/geometry/page_geometry.hpp"
#include "core/support/result.hpp"

namespace tavro::testing {

// Reads a geomBin buffer the way the viewer does; refuses a wrong magic, version or tag, a short
// buffer and trailing bytes.
Result<PageGeometry, std::string> decode_geom_bin(std::span<const std::uint8_t> bytes);

// The geometry with every value the format keeps in 32 bits rounded to float.
PageGeometry rounded_to_geom_bin_precision(const PageGeometry& geometry);

}  // namespace tavro::testing
