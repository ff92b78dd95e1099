#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/builder/document_resources.hpp"

namespace tavro::pdf {

// The drawing handle of a page's layer: content operators in order, and the shared resources that
// they name, so that the page lists exactly those.
// A stretch of a "TJ" array: glyph bytes, then how far the next glyph moves back, in thousandths
// of the em.
struct TextPiece {
  std::string bytes;
  double move_back = 0;
};

class PageLayer {
 public:
  explicit PageLayer(DocumentResources& resources) : resources_(&resources) {}

  // An operator without operands ("q", "Q", "BT", "W n").
  void op(std::string_view op);
  // Numeric operands, then the operator ("1.5 w", "0 750 m").
  void op(std::initializer_list<double> operands, std::string_view op);
  // "/Fn size Tf".
  void set_font(FontId font, double size);
  // "/GSn gs" for those fill and stroke opacities.
  void set_alphas(float fill_alpha, float stroke_alpha);
  // "<hex> Tj".
  void show_text(std::string_view bytes);
  // "[<hex> n <hex> …] TJ".
  void show_text(std::span<const TextPiece> pieces);
  // The image drawn through that matrix from its unit square to the page, in points ("a b c d e f cm").
  void draw_image(std::uint32_t image, const std::array<double, 6>& placement);

  const std::string& content() const { return content_; }
  std::string take_content() { return std::move(content_); }
  const std::vector<FontId>& fonts_used() const { return fonts_used_; }
  const std::vector<std::uint32_t>& alpha_states_used() const { return alpha_states_used_; }
  const std::vector<std::uint32_t>& images_used() const { return images_used_; }
  DocumentResources& resources() { return *resources_; }

 private:
  DocumentResources* resources_;
  std::string content_;
  std::vector<FontId> fonts_used_;
  std::vector<std::uint32_t> alpha_states_used_;
  std::vector<std::uint32_t> images_used_;
};

}  // namespace tavro::pdf
