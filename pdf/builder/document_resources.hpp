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

// The fonts and graphics states that the pages of one document share; each is written once.
class DocumentResources {
 public:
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
};

// Resource names of the page dictionaries.
std::string font_resource_name(FontId font);
std::string alpha_state_resource_name(std::uint32_t state);

}  // namespace tavro::pdf
