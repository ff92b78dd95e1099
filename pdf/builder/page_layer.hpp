#pragma once

#include <array>
#include <cstdint>
#include <functional>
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
  // A part of a layer drawn apart, on any thread: it numbers no shared resource, so it takes no font
  // or image. The opacities it sets, and the caller's items marked in it, wait to be drawn in order
  // when it is joined onto the layer.
  PageLayer() = default;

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

  // In a part: the caller's item of that number stands here.
  void mark(std::size_t item);
  // The part's content appended, its opacities set here and each item marked drawn by draw where it
  // stands, as if all had been drawn here.
  void join(PageLayer&& part, const std::function<void(std::size_t item)>& draw);

  const std::string& content() const { return content_; }
  std::string take_content() { return std::move(content_); }
  const std::vector<FontId>& fonts_used() const { return fonts_used_; }
  const std::vector<std::uint32_t>& alpha_states_used() const { return alpha_states_used_; }
  const std::vector<std::uint32_t>& images_used() const { return images_used_; }
  DocumentResources& resources() { return *resources_; }

 private:
  // What waits in a part, at that offset of its content: opacities, or the caller's item.
  struct Mark {
    std::size_t at = 0;
    std::size_t item = 0;
    float fill_alpha = 1, stroke_alpha = 1;
    bool alphas = false;
  };

  DocumentResources* resources_ = nullptr;
  std::string content_;
  std::vector<Mark> marks_;
  std::vector<FontId> fonts_used_;
  std::vector<std::uint32_t> alpha_states_used_;
  std::vector<std::uint32_t> images_used_;
};

}  // namespace tavro::pdf
