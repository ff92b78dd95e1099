#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavro::pdf {

// A font of the document, by its place among the document's fonts.
struct FontId {
  std::uint32_t index = 0;
  bool operator==(const FontId&) const = default;
};

// An image XObject: grey (1 channel) or RGB (3) samples of 8 or 16 bits, most significant byte first,
// with an optional soft mask of one channel of the same depth.
struct ImageObject {
  std::uint32_t width = 0, height = 0;
  int channels = 3;
  int bits = 8;
  std::vector<std::uint8_t> samples;
  std::vector<std::uint8_t> mask;  // empty for none
};

// The fonts, graphics states and images that the pages of one document share; each is written once.
class DocumentResources {
 public:
  std::uint32_t add_image(ImageObject image);
  const std::vector<ImageObject>& images() const { return images_; }
  void release_images() { images_ = {}; }

  // A standard Type 1 font with WinAnsiEncoding, reused when the document already has that name.
  FontId builtin_font(std::string_view base_name);
  // The graphics state of those fill and stroke opacities, reused when already made.
  std::uint32_t alpha_state(float fill_alpha, float stroke_alpha);

  const std::vector<std::string>& builtin_fonts() const { return builtin_fonts_; }
  const std::vector<std::pair<float, float>>& alpha_states() const { return alpha_states_; }

 private:
  std::vector<std::string> builtin_fonts_;
  std::map<std::string, std::uint32_t, std::less<>> font_by_name_;
  std::vector<std::pair<float, float>> alpha_states_;
  std::map<std::pair<float, float>, std::uint32_t> state_by_alphas_;
  std::vector<ImageObject> images_;
};

// Resource names of the page dictionaries.
std::string font_resource_name(FontId font);
std::string alpha_state_resource_name(std::uint32_t state);
std::string image_resource_name(std::uint32_t image);

}  // namespace tavro::pdf
