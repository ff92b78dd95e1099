/*
 * Places the images and texts of a raster sheet when its size is set. The page is cut into equal
 * bands, one per image, and each image is fitted into its band by the aspect read from its JPEG
 * resource.
 */
#include "core/dwf/raster_layout.hpp"

#include <algorithm>

#include "core/dwf/whip.hpp"

namespace tavro::dwf {

// With two images on a 200 by 100 sheet each band is 50 high. Aspect 1 gives a 50 by 50 box at x
// 75; aspect 8 is wider than the band's 4, so it gives 200 by 25, set 12.5 into the band.
ImageBox band_placement(std::size_t index, std::size_t count, double width, double height,
                        std::optional<double> aspect) {
  const double band = height / static_cast<double>(count);
  const double top = static_cast<double>(index) * band;
  // Written as a negation so that a NaN aspect also fills the band.
  if (!aspect || !(*aspect > 0)) return {0, top, width, band};
  if (width / band < *aspect) {
    const double fitted = width / *aspect;
    return {0, top + (band - fitted) / 2, width, fitted};
  }
  return {(width - *aspect * band) / 2, top, *aspect * band, band};
}

double fitted_text_size(double width, double height) {
  return std::clamp(std::min(width, height) * 0.012, 2.5, 6.0);
}

namespace {

// Width over height of the sheet's resource named name, when it is a JPEG of known non-zero size.
std::optional<double> resource_aspect(const Page& sheet, const std::string& name) {
  for (const auto& resource : sheet.resources) {
    if (resource.name != name) continue;
    const auto size = read_jpeg_size(resource.data.span());
    if (!size || size->width == 0 || size->height == 0) return std::nullopt;
    return double(size->width) / double(size->height);
  }
  return std::nullopt;
}

}  // namespace

void layout_page_images(Page& sheet, double width, double height) {
  // The factors need the old size, so they are taken before it is overwritten. A side that is not
  // above zero leaves its coordinates unscaled.
  const double sx = sheet.width > 0 ? width / sheet.width : 1;
  const double sy = sheet.height > 0 ? height / sheet.height : 1;
  // The images are counted in a first pass, because a band's height depends on the total.
  std::size_t image_count = 0;
  std::vector<Primitive>& primitives = sheet.primitives.edit();
  for (auto& primitive : primitives) {
    if (auto* text = get_if_unboxed<Text>(&primitive)) {
      text->x *= sx;
      text->y *= sy;
      text->font_size = fitted_text_size(width, height);
    } else if (std::holds_alternative<Image>(primitive)) {
      ++image_count;
    }
  }
  sheet.width = width;
  sheet.height = height;
  std::size_t index = 0;
  for (auto& primitive : primitives) {
    auto* image = std::get_if<Image>(&primitive);
    if (image == nullptr) continue;
    const ImageBox box = band_placement(index++, image_count, width, height, resource_aspect(sheet, image->name));
    image->x = box.x;
    image->y = box.y;
    image->width = box.width;
    image->height = box.height;
  }
}

}  // namespace tavro::dwf
