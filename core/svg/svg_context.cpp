#include "core/svg/svg_context.hpp"

#include <cmath>

#include "core/geometry/data_url.hpp"
#include "core/support/xml_escape.hpp"

namespace tavro::svg {

ImageHrefs::ImageHrefs(const Page& page) {
  for (const Resource& resource : page.resources) {
    if (resource.kind == ResourceKind::Image && !resource.data.empty()) {
      entries_[resource.name] = Entry{&resource};
    }
  }
}

void ImageHrefs::append(std::string& out, const std::string& name) {
  Entry& entry = entries_.at(name);
  if (entry.written_in == &out) {
    out.reserve(out.size() + entry.length);
    out.append(out.data() + entry.offset, entry.length);
    return;
  }
  entry.written_in = &out;
  entry.offset = out.size();
  append_data_url(out, xml_escape(entry.resource->mime), entry.resource->data.span());
  entry.length = out.size() - entry.offset;
}

void ImageHrefs::moved(const std::string& out, std::size_t offset, std::size_t new_offset) {
  for (auto& [name, entry] : entries_) {
    if (entry.written_in != &out) continue;
    if (entry.offset >= offset) entry.offset = entry.offset - offset + new_offset;
    else entry.written_in = nullptr;
  }
}

const FontAdvances* FontAdvanceCache::find(const std::string& font_uri) {
  if (font_uri.empty()) return nullptr;
  if (const auto found = fonts_.find(font_uri); found != fonts_.end()) return found->second.get();
  std::unique_ptr<FontAdvances> font;
  for (const Resource& resource : page_.resources) {
    if (resource.kind != ResourceKind::Font || resource.name != font_uri) continue;
    font = FontAdvances::load(resource.data.span());
    break;
  }
  return fonts_.emplace(font_uri, std::move(font)).first->second.get();
}

SvgContext::SvgContext(const Page& page, bool raster, double pixels_per_unit)
    : images(page),
      fonts(page),
      stroke_scale(raster && pixels_per_unit > 0 && std::isfinite(pixels_per_unit) ? pixels_per_unit : 1),
      raster(raster) {}

}  // namespace tavro::svg
