#include "core/model/document.hpp"

#include "core/geometry/layer_visibility.hpp"

namespace tavro {

void Document::remove_page(std::size_t index) {
  if (index < pages.size()) pages.erase(pages.begin() + static_cast<std::ptrdiff_t>(index));
}

void Document::move_page(std::size_t from, std::size_t to) {
  if (from >= pages.size() || to >= pages.size() || from == to) return;
  Page moved = std::move(pages[from]);
  pages.erase(pages.begin() + static_cast<std::ptrdiff_t>(from));
  pages.insert(pages.begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
}

void collect_text(const std::vector<Primitive>& primitives, std::string& out,
                  const std::map<std::string, std::string>& layer_refs, const std::set<std::string>& hidden_names) {
  for (const Primitive& primitive : primitives) {
    if (const auto* clip = std::get_if<ClipGroup>(&primitive)) {
      collect_text(clip->children, out, layer_refs, hidden_names);
    } else if (const auto* group = std::get_if<Group>(&primitive)) {
      collect_text(group->children, out, layer_refs, hidden_names);
    } else if (const auto* text = std::get_if<Text>(&primitive);
               text && !text->text.empty() && !is_hidden_layer(text->layer, layer_refs, hidden_names)) {
      if (!out.empty()) out += ' ';
      out += text->text;
    }
  }
}

}  // namespace tavro
