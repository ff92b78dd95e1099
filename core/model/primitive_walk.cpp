#include "core/model/primitive_walk.hpp"

namespace tavro {
namespace {

template <typename Visit>
void walk(const std::vector<Primitive>& primitives, const Visit& visit) {
  for (const Primitive& primitive : primitives) {
    if (const auto* clip = std::get_if<ClipGroup>(&primitive)) walk(clip->children, visit);
    else if (const auto* group = std::get_if<Group>(&primitive)) walk(group->children, visit);
    else visit(primitive);
  }
}

}  // namespace

void collect_image_names(const std::vector<Primitive>& primitives, std::vector<std::string>& names) {
  walk(primitives, [&](const Primitive& primitive) {
    if (const auto* image = std::get_if<Image>(&primitive); image && !image->name.empty()) {
      names.push_back(image->name);
    }
  });
}

void collect_font_uris(const std::vector<Primitive>& primitives, std::vector<std::string>& uris) {
  walk(primitives, [&](const Primitive& primitive) {
    if (const auto* text = std::get_if<Text>(&primitive); text && !text->font_uri.empty()) {
      uris.push_back(text->font_uri);
    }
  });
}

}  // namespace tavro
