#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "pdf/builder/document_resources.hpp"

namespace tavro::pdf {

// A PNG whose compressed rows an image object can carry as they are (8- or 16-bit grey or RGB, no
// transparency, not interlaced), once they are found to inflate to exactly the image's rows, each led
// by a known filter type. Nothing for any other PNG, which is decoded instead.
std::optional<ImageObject> png_as_stored_rows(std::span<const std::uint8_t> png);

}  // namespace tavro::pdf
