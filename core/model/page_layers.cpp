#include "core/model/page_layers.hpp"

#include <utility>

namespace tavro {

std::string layer_position_key(std::size_t index) { return "#" + std::to_string(index); }

std::string add_layer(Page& page, Layer layer) {
  std::string key = layer_position_key(page.layers.size());
  page.layer_refs.insert_or_assign(key, layer.name);
  page.layers.push_back(std::move(layer));
  return key;
}

}  // namespace tavro
