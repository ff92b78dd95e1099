/*
 * Hands out the indices by which page content refers to fonts, opacity states and images, each a
 * position in a vector that only grows. Standard, fitted and embedded fonts share one numbering
 * and are told apart by which fields of their entry are set. Maps beside the vectors find a
 * repeated font name or opacity pair, while embedded programs are compared byte by byte. Resource
 * names are made from the index alone, so an entry must keep its place once its index is given
 * out.
 */
#include "pdf/builder/document_resources.hpp"

#include <algorithm>

namespace tavro::pdf {

FontId DocumentResources::builtin_font(std::string_view base_name) {
  if (auto found = font_by_name_.find(base_name); found != font_by_name_.end()) return {found->second};
  const auto index = static_cast<std::uint32_t>(fonts_.size());
  fonts_.push_back({std::string(base_name), nullptr, std::nullopt});
  font_by_name_.emplace(std::string(base_name), index);
  return {index};
}

// Kept out of font_by_name_, so that builtin_font never answers an entry that carries its own
// widths.
FontId DocumentResources::fitted_font(std::string_view base_name) {
  fonts_.push_back({std::string(base_name), nullptr, std::map<std::uint8_t, double>{}});
  return {static_cast<std::uint32_t>(fonts_.size() - 1)};
}

// The pointer leads into an element of fonts_, so adding another font may invalidate it.
std::map<std::uint8_t, double>* DocumentResources::fitted_widths(FontId font) {
  auto& widths = fonts_.at(font.index).widths;
  return widths ? &*widths : nullptr;
}

Result<FontId, std::string> DocumentResources::embedded_font(const SharedBytes& program) {
  // Compared before loading, so a repeated program is not opened a second time.
  for (std::uint32_t i = 0; i < fonts_.size(); ++i) {
    const EmbeddedFont* embedded = fonts_[i].embedded.get();
    if (embedded && std::ranges::equal(embedded->program(), program.span())) return FontId{i};
  }
  auto font = EmbeddedFont::load(program);
  if (!font) return fail(std::move(font).error());
  fonts_.push_back({{}, std::move(font).value(), std::nullopt});
  return FontId{static_cast<std::uint32_t>(fonts_.size() - 1)};
}

std::vector<std::string> DocumentResources::builtin_fonts() const {
  std::vector<std::string> names;
  for (const FontEntry& font : fonts_) {
    if (!font.embedded) names.push_back(font.builtin_name);
  }
  return names;
}

bool DocumentResources::uses_open_type() const {
  for (const FontEntry& font : fonts_) {
    if (font.embedded && font.embedded->is_open_type()) return true;
  }
  return false;
}

std::uint32_t DocumentResources::alpha_state(float fill_alpha, float stroke_alpha) {
  // The floats are compared exactly: opacities 0.5 and 0.501 make two states.
  const std::pair key{fill_alpha, stroke_alpha};
  if (auto found = state_by_alphas_.find(key); found != state_by_alphas_.end()) return found->second;
  const auto index = static_cast<std::uint32_t>(alpha_states_.size());
  alpha_states_.push_back(key);
  state_by_alphas_.emplace(key, index);
  return index;
}

std::uint32_t DocumentResources::add_image(ImageObject image) {
  images_.push_back(std::move(image));
  return static_cast<std::uint32_t>(images_.size() - 1);
}

// Names count from one: index 0 is F1.
std::string font_resource_name(FontId font) { return "F" + std::to_string(font.index + 1); }

std::string alpha_state_resource_name(std::uint32_t state) { return "GS" + std::to_string(state + 1); }

}  // namespace tavro::pdf

namespace tavro::pdf {

std::string image_resource_name(std::uint32_t image) { return "Im" + std::to_string(image + 1); }

}  // namespace tavro::pdf
