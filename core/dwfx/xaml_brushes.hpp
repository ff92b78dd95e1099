#pragma once

#include <optional>
#include <string_view>

#include <pugixml.hpp>

#include "core/dwfx/xaml_resources.hpp"
#include "core/model/geometry_types.hpp"

namespace tavro::dwfx {

// A LinearGradientBrush or RadialGradientBrush element as a paint; nothing without stops or
// without the points the kind requires.
std::optional<Paint> parse_gradient_brush(pugi::xml_node element);

// The part a ResourceDictionary Source names: the exact part name, else a name ending with the
// source, else the same last segment, the last two compared in lower case; among several matches
// at one step, the first by name. Null when none matches.
const BrushDictionary* find_external_dictionary(const ExternalDictionaries& external, std::string_view source);

}  // namespace tavro::dwfx
