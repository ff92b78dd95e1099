#pragma once

// Element and attribute matching of the XAML reader: elements by local name (xml_local_name, the one
// rule of the core) whatever their namespace, attributes by local name among those without a prefix.

#include <optional>
#include <string_view>

#include <pugixml.hpp>

#include "core/support/xml_name.hpp"

namespace tavro::dwfx {

bool is_element(pugi::xml_node node, std::string_view name);

// The value of the unprefixed attribute name, or nothing.
std::optional<std::string_view> attribute(pugi::xml_node element, std::string_view name);
// The value of the first attribute whose local name is name, in any namespace.
std::optional<std::string_view> attribute_in_any_namespace(pugi::xml_node element, std::string_view name);
// The value of the attribute name in the namespace uri, its prefix resolved through xmlns declarations.
std::optional<std::string_view> namespaced_attribute(pugi::xml_node element, std::string_view uri,
                                                     std::string_view name);

pugi::xml_node first_child_element(pugi::xml_node element, std::string_view name);

// Calls visit for the element and every element below it, in document order, without recursion.
template <typename Visit>
void for_each_descendant(pugi::xml_node element, Visit visit) {
  pugi::xml_node node = element;
  while (node) {
    if (node.type() == pugi::node_element) visit(node);
    if (pugi::xml_node child = node.first_child()) {
      node = child;
      continue;
    }
    while (node != element && !node.next_sibling()) node = node.parent();
    if (node == element) return;
    node = node.next_sibling();
  }
}

}  // namespace tavro::dwfx
