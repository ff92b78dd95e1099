/*
 * Holds what the writing of one page shares: image data URLs, font advances and the starting
 * stroke scale. Image positions belong to one context and its output string, while the image table
 * and the font cache are shared with contexts made by apart.
 */
#include "core/svg/svg_context.hpp"

#include <cmath>

#include "core/geometry/data_url.hpp"
#include "core/support/xml_escape.hpp"

namespace tavro::svg {

namespace {

// Maps names to pointers into page.resources, so the page must outlive the map and its resources
// must stay in place. Of images with the same name, emplace keeps the first.
std::shared_ptr<const std::unordered_map<std::string, const Resource*>> image_resources(const Page& page) {
  auto images = std::make_shared<std::unordered_map<std::string, const Resource*>>();
  for (const Resource& resource : page.resources) {
    if (resource.kind == ResourceKind::Image && !resource.data.empty()) images->emplace(resource.name, &resource);
  }
  return images;
}

}  // namespace

ImageHrefs::ImageHrefs(const Page& page) : resources_(image_resources(page)) {}

void ImageHrefs::append(std::string& out, const std::string& name) {
  const Resource& resource = *resources_->at(name);
  Written& written = written_[name];
  if (written.in == &out) {
    // Reserving first keeps the source pointer valid, as the copied text lies in the string being
    // extended.
    out.reserve(out.size() + written.length);
    out.append(out.data() + written.offset, written.length);
    return;
  }
  written.in = &out;
  written.offset = out.size();
  append_data_url(out, xml_escape(resource.mime), resource.data.span());
  written.length = out.size() - written.offset;
}

void ImageHrefs::moved(const std::string& out, std::size_t offset, std::size_t new_offset) {
  for (auto& [name, written] : written_) {
    if (written.in != &out) continue;
    // With offset 500 and new_offset 120, an image at 700 is now at 320, while one at 300 is
    // forgotten.
    if (written.offset >= offset) written.offset = written.offset - offset + new_offset;
    else written.in = nullptr;
  }
}

const FontAdvances* FontAdvanceCache::find(const std::string& font_uri) {
  if (font_uri.empty()) return nullptr;
  // Held during loading too, so threads asking for the same font load it once.
  const std::lock_guard lock(mutex_);
  if (const auto found = fonts_.find(font_uri); found != fonts_.end()) return found->second.get();
  std::unique_ptr<FontAdvances> font;
  for (const Resource& resource : page_.resources) {
    if (resource.kind != ResourceKind::Font || resource.name != font_uri) continue;
    font = FontAdvances::load(resource.data.span());
    break;
  }
  // A missing font is stored as null, so the resources are not searched again for it.
  return fonts_.emplace(font_uri, std::move(font)).first->second.get();
}

SvgContext::SvgContext(const Page& page, bool raster, double pixels_per_unit)
    : images(page),
      fonts(std::make_shared<FontAdvanceCache>(page)),
      stroke_scale(raster && pixels_per_unit > 0 && std::isfinite(pixels_per_unit) ? pixels_per_unit : 1),
      raster(raster) {}

SvgContext SvgContext::apart() const {
  SvgContext context(images.apart(), fonts);
  context.stroke_scale = stroke_scale;
  context.raster = raster;
  return context;
}

}  // namespace tavro::svg
