#include "pdf/builder/document_resources.hpp"

namespace tavro::pdf {

FontId DocumentResources::builtin_font(std::string_view base_name) {
  if (auto found = font_by_name_.find(base_name); found != font_by_name_.end()) return {found->second};
  const auto index = static_cast<std::uint32_t>(builtin_fonts_.size());
  builtin_fonts_.emplace_back(base_name);
  font_by_name_.emplace(std::string(base_name), index);
  return {index};
}

std::uint32_t DocumentResources::alpha_state(float fill_alpha, float stroke_alpha) {
  const std::pair key{fill_alpha, stroke_alpha};
  if (auto found = state_by_alphas_.find(key); found != state_by_alphas_.end()) return found->second;
  const auto index = static_cast<std::uint32_t>(alpha_states_.size());
  alpha_states_.push_back(key);
  state_by_alphas_.emplace(key, index);
  return index;
}

std::string font_resource_name(FontId font) { return "F" + std::to_string(font.index + 1); }

std::string alpha_state_resource_name(std::uint32_t state) { return "GS" + std::to_string(state + 1); }

}  // namespace tavro::pdf
