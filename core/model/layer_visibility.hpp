#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>

#include "core/model/document.hpp"

namespace tavro {

// Names of the page's layers whose visible flag is false.
std::set<std::string> hidden_layer_names(const Page& page);

// True when the key maps, through the page's layer references, to the name of a hidden layer. A key
// may list several layer keys separated by spaces (content inside nested layers): hidden when any is.
bool is_hidden_layer(const std::optional<std::string>& layer_key,
                     const std::map<std::string, std::string>& layer_refs,
                     const std::set<std::string>& hidden_names);

// The name of the first hidden layer the key lists, innermost first; none when the key is not hidden.
std::optional<std::string> hiding_layer_name(const std::optional<std::string>& layer_key,
                                             const std::map<std::string, std::string>& layer_refs,
                                             const std::set<std::string>& hidden_names);

}  // namespace tavro
