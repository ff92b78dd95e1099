/*
 * Gathers the names of a page's invisible layers, then tests content against them by mapping its
 * space-separated layer keys to layer names.
 */
#include "core/geometry/layer_visibility.hpp"

#include <string_view>

namespace tavro {

std::set<std::string> hidden_layer_names(const Page& page) {
  std::set<std::string> names;
  for (const Layer& layer : page.layers) {
    // One invisible layer puts its name in the set, even when a visible layer shares that name.
    if (!layer.visible) names.insert(layer.name);
  }
  return names;
}

bool is_hidden_layer(const std::optional<std::string>& layer_key,
                     const std::map<std::string, std::string>& layer_refs,
                     const std::set<std::string>& hidden_names) {
  if (!layer_key || hidden_names.empty() || layer_refs.empty()) return false;
  auto hidden = [&](std::string_view key) {
    const auto found = layer_refs.find(std::string(key));
    // A key with no reference counts as visible.
    return found != layer_refs.end() && hidden_names.contains(found->second);
  };
  // Content inside several layers (nested ones, or a layer and those above it) hides with any of them.
  std::string_view keys = *layer_key;
  for (std::size_t space = keys.find(' '); space != std::string_view::npos; space = keys.find(' ')) {
    if (hidden(keys.substr(0, space))) return true;
    keys.remove_prefix(space + 1);
  }
  // The last key has no space after it: for "a b" the loop tests a, and b is left to here.
  return hidden(keys);
}

}  // namespace tavro
