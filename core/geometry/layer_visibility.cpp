#include "core/geometry/layer_visibility.hpp"

namespace tavro {

std::set<std::string> hidden_layer_names(const Page& page) {
  std::set<std::string> names;
  for (const Layer& layer : page.layers) {
    if (!layer.visible) names.insert(layer.name);
  }
  return names;
}

bool is_hidden_layer(const std::optional<std::string>& layer_key,
                     const std::map<std::string, std::string>& layer_refs,
                     const std::set<std::string>& hidden_names) {
  if (!layer_key || hidden_names.empty() || layer_refs.empty()) return false;
  const auto found = layer_refs.find(*layer_key);
  return found != layer_refs.end() && hidden_names.contains(found->second);
}

}  // namespace tavro
