#pragma once

#include <cstddef>
#include <optional>

#include "core/model/document.hpp"

namespace tavro::dwf {

struct ImageBox {
  double x = 0, y = 0, width = 0, height = 0;
};

// The box of image index out of count stacked in equal horizontal bands of a width by height sheet,
// the aspect (width / height) kept and the image centred in its band; no aspect (or one not above 0)
// fills the band.
ImageBox band_placement(std::size_t index, std::size_t count, double width, double height,
                        std::optional<double> aspect);

// The font size of texts laid over a raster sheet: 1.2 % of its smaller side, kept between 2.5 and 6.
double fitted_text_size(double width, double height);

// Resizes a raster sheet to width by height: its top-level texts scale with the sheet and take
// fitted_text_size, and its top-level images are restacked in bands by the aspect of their resources.
void layout_page_images(Page& sheet, double width, double height);

}  // namespace tavro::dwf
