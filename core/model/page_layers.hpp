#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/model/document.hpp"

namespace tavro {

// The key a reader gives the layer at index of a page's layers where the source has no key of its own:
// "#" and the index, a form no key of a source takes.
std::string layer_position_key(std::size_t index);

// The index a position key gives; nothing for a key of another form.
std::optional<std::size_t> layer_position(std::string_view key);

// Appends the layer to the page and maps its position key to its name; returns that key.
std::string add_layer(Page& page, Layer layer);

}  // namespace tavro
