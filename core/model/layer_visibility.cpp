#include "core/model/layer_visibility.hpp"

#include <string_view>

namespace tavro {

std::set<std::string> hidden_layer_names(const Page& page) {
  std::set<std::string> names;
  for (const Layer& layer : page.layers) {
    if (!layer.visible) names.insert(layer.name);
  }
  return names;
}

std::optional<std::string> hiding_layer_name(const std::optional<std::string>& layer_key,
                                             const std::map<std::string, std::string>& layer_refs,
                                             const std::set<std::string>& hidden_names) {
  if (!layer_key || hidden_names.empty() || layer_refs.empty()) return std::nullopt;
  auto hidden = [&](std::string_view key) -> std::optional<std::string> {
    const auto found = layer_refs.find(std::string(key));
    if (found == layer_refs.end() || !hidden_names.contains(found->second)) return std::nullopt;
    return found->second;
  };
  // Content inside several layers (nested ones, or a layer and those above it) hides with any of them.
  std::string_view keys = *layer_key;
  for (std::size_t space = keys.find(' '); space != std::string_view::npos; space = keys.find(' ')) {
    if (auto name = hidden(keys.substr(0, space))) return name;
    keys.remove_prefix(space + 1);
  }
  return hidden(keys);
}

bool is_hidden_layer(const std::optional<std::string>& layer_key,
                     const std::map<std::string, std::string>& layer_refs,
                     const std::set<std::string>& hidden_names) {
  return hiding_layer_name(layer_key, layer_refs, hidden_names).has_value();
}

}  // namespace tavro
