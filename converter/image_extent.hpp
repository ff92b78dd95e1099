#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace tavro::converter {

// The size of a whole image in 1/96 inch at its own resolution (96 dpi when it states none), as an
// XPS image brush's Viewbox measures it.
struct ImageExtent {
  double width = 0, height = 0;
};

// The extent of a PNG or JPEG image; nothing for other formats and unreadable headers.
std::optional<ImageExtent> image_extent(std::span<const std::uint8_t> bytes);

}  // namespace tavro::converter
