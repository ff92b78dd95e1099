#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/model/document.hpp"

namespace tavro {

// Names of the page's layers whose visible flag is false.
std::set<std::string> hidden_layer_names(const Page& page);

// Calls visit with the name of each layer the key lists through the page's layer references, and the
// layer key that names it, innermost first, until visit returns true (then true); listed keys that name
// no layer are passed over. A key may list several layer keys separated by spaces (content inside
// nested layers).
template <typename Visit>
bool any_layer_named(std::string_view keys, const std::map<std::string, std::string>& layer_refs, Visit visit) {
  while (true) {
    const std::size_t space = keys.find(' ');
    const auto ref = layer_refs.find(std::string(keys.substr(0, space)));
    if (ref != layer_refs.end() && visit(ref->second, ref->first)) return true;
    if (space == std::string_view::npos) return false;
    keys.remove_prefix(space + 1);
  }
}

// True when the key maps, through the page's layer references, to the name of a hidden layer. A key
// may list several layer keys separated by spaces (content inside nested layers): hidden when any is.
bool is_hidden_layer(const LayerKey& layer_key,
                     const std::map<std::string, std::string>& layer_refs,
                     const std::set<std::string>& hidden_names);

// The name of the first hidden layer the key lists, innermost first; none when the key is not hidden.
std::optional<std::string> hiding_layer_name(const LayerKey& layer_key,
                                             const std::map<std::string, std::string>& layer_refs,
                                             const std::set<std::string>& hidden_names);

}  // namespace tavro
