/*
 * Gives layers keys made from their position and reads such keys back.
 */
#include "core/model/page_layers.hpp"

#include <charconv>
#include <utility>

namespace tavro {

std::string layer_position_key(std::size_t index) { return "#" + std::to_string(index); }

std::optional<std::size_t> layer_position(std::string_view key) {
  if (key.size() < 2 || key[0] != '#') return std::nullopt;
  std::size_t index = 0;
  const char* end = key.data() + key.size();
  const auto [at, error] = std::from_chars(key.data() + 1, end, index);
  // The digits must run to the end: "#12" gives 12, "#12a" nothing.
  if (error != std::errc() || at != end) return std::nullopt;
  return index;
}

std::string add_layer(Page& page, Layer layer) {
  // Taken before the push, so the size is the new layer's index.
  std::string key = layer_position_key(page.layers.size());
  page.layer_refs.insert_or_assign(key, layer.name);
  page.layers.push_back(std::move(layer));
  return key;
}

}  // namespace tavro
