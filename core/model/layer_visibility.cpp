/*
 * Decides whether content is hidden by its layers: hidden_layer_names collects the hidden names
 * once, and the other functions test a layer key against that set.
 */
#include "core/model/layer_visibility.hpp"

namespace tavro {

std::set<std::string> hidden_layer_names(const Page& page) {
  std::set<std::string> names;
  for (const Layer& layer : page.layers) {
    // Hiding goes by name: if two layers share one, a single hidden layer hides both.
    if (!layer.visible) names.insert(layer.name);
  }
  return names;
}

std::optional<std::string> hiding_layer_name(const LayerKey& layer_key,
                                             const std::map<std::string, std::string>& layer_refs,
                                             const std::set<std::string>& hidden_names) {
  if (!layer_key || hidden_names.empty() || layer_refs.empty()) return std::nullopt;
  // Content inside several layers (nested ones, or a layer and those above it) hides with any of them.
  std::optional<std::string> hiding;
  any_layer_named(*layer_key, layer_refs, [&](const std::string& name, const std::string&) {
    // Returning true ends the walk at the first hidden name. For key "b a" with only a's layer
    // hidden, b is passed over and a's name is returned.
    if (hidden_names.contains(name)) hiding = name;
    return hiding.has_value();
  });
  return hiding;
}

bool is_hidden_layer(const LayerKey& layer_key,
                     const std::map<std::string, std::string>& layer_refs,
                     const std::set<std::string>& hidden_names) {
  return hiding_layer_name(layer_key, layer_refs, hidden_names).has_value();
}

}  // namespace tavro
