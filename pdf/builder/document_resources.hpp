#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/shared_bytes.hpp"
#include "core/support/result.hpp"
#include "pdf/builder/embedded_font.hpp"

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
  // The samples are already one zlib stream (an image too large to keep uncompressed); no mask then.
  bool deflated = false;
  // The deflated samples are PNG-filtered rows, each led by its filter-type byte.
  bool png_rows = false;
};

// The fonts, graphics states and images that the pages of one document share; each is written once.
class DocumentResources {
 public:
  std::uint32_t add_image(ImageObject image);
  const std::vector<ImageObject>& images() const { return images_; }
  // Frees an image's samples once they are in the file.
  void release_image(std::size_t index) { images_.at(index) = {}; }

  // A standard Type 1 font with WinAnsiEncoding, reused when the document already has that name.
  FontId builtin_font(std::string_view base_name);
  // A standard font of that name whose widths the document gives, code by code: a new font each time.
  FontId fitted_font(std::string_view base_name);
  // The widths of a fitted font by WinAnsi code, in thousandths of the em; nothing for another font.
  std::map<std::uint8_t, double>* fitted_widths(FontId font);
  // A font program embedded whole, reused when the document already has the same program (packages
  // often carry one font under several names); fails with a description when it is not a usable font.
  Result<FontId, std::string> embedded_font(const SharedBytes& program);
  // The embedded font behind the id, or nothing for a standard font.
  EmbeddedFont* embedded(FontId font) { return fonts_.at(font.index).embedded.get(); }
  std::size_t font_count() const { return fonts_.size(); }
  // The base name of a standard font (empty for an embedded one).
  const std::string& builtin_name(FontId font) const { return fonts_.at(font.index).builtin_name; }
  std::vector<std::string> builtin_fonts() const;
  bool uses_open_type() const;
  // The graphics state of those fill and stroke opacities, reused when already made.
  std::uint32_t alpha_state(float fill_alpha, float stroke_alpha);

  const std::vector<std::pair<float, float>>& alpha_states() const { return alpha_states_; }

 private:
  struct FontEntry {
    std::string builtin_name;
    std::unique_ptr<EmbeddedFont> embedded;
    std::optional<std::map<std::uint8_t, double>> widths;  // of a fitted font
  };
  std::vector<FontEntry> fonts_;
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
