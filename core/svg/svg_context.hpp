#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/model/document.hpp"
#include "core/svg/font_advances.hpp"
#include "core/svg/svg_content.hpp"

namespace tavro::svg {

// The data URLs of a page's image resources. Each is encoded straight into the text that shows it
// first; later uses copy it from there, so an image is encoded once and held once.
class ImageHrefs {
 public:
  explicit ImageHrefs(const Page& page);
  // The same images for a text written apart, on any thread: none written yet.
  ImageHrefs apart() const { return ImageHrefs(resources_); }
  bool contains(const std::string& name) const { return resources_->contains(name); }
  // Appends the escaped data URL of the named image; the name must be contained.
  void append(std::string& out, const std::string& name);
  // The text of out from offset on now starts at new_offset of out; an image written before offset is
  // written again where next shown.
  void moved(const std::string& out, std::size_t offset, std::size_t new_offset);

 private:
  using Resources = std::unordered_map<std::string, const Resource*>;
  struct Written {
    const std::string* in = nullptr;
    std::size_t offset = 0, length = 0;
  };
  explicit ImageHrefs(std::shared_ptr<const Resources> resources) : resources_(std::move(resources)) {}

  std::shared_ptr<const Resources> resources_;
  std::unordered_map<std::string, Written> written_;
};

// The advances of a page's font resources, each read on first use; shared by the threads of a sheet.
class FontAdvanceCache {
 public:
  explicit FontAdvanceCache(const Page& page) : page_(page) {}
  // Nothing when the page holds no usable font of that name.
  const FontAdvances* find(const std::string& font_uri);

 private:
  const Page& page_;
  std::mutex mutex_;
  std::map<std::string, std::unique_ptr<FontAdvances>, std::less<>> fonts_;
};

struct ClipDefinition {
  std::string id;
  std::string path_data;
  bool even_odd = false;
};

// The state of one page_to_svg call.
struct SvgContext {
  // pixels_per_unit: the rasterizer's device pixels per page unit (raster only).
  SvgContext(const Page& page, bool raster, double pixels_per_unit);
  // For a text written apart, on any thread, from where this one is: the same images, fonts and
  // stroke scale, nothing defined or written yet.
  SvgContext apart() const;

  ImageHrefs images;
  std::shared_ptr<FontAdvanceCache> fonts;
  std::vector<ClipDefinition> clips;
  std::vector<std::string> gradients;  // definition elements
  std::size_t gradient_counter = 0;
  double stroke_scale = 1;  // device units per unit of the open group: page units, or pixels in a raster
  bool raster = false;
  SvgContent written;  // what the text written so far draws

 private:
  SvgContext(ImageHrefs images, std::shared_ptr<FontAdvanceCache> fonts)
      : images(std::move(images)), fonts(std::move(fonts)) {}
};

}  // namespace tavro::svg
