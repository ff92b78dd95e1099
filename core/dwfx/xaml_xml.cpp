/*
 * Matches elements and attributes of a pugixml tree by name and resolves prefixes by hand, since
 * pugixml keeps each name as written, prefix included. Lookups stop at the first match in document
 * order. The returned views point into the tree's own text, so they must not outlive the document.
 */
#include "core/dwfx/xaml_xml.hpp"

#include <cstddef>
#include <string>

namespace tavro::dwfx {
namespace {

// Walks from the element up through its ancestors, so the nearest declaration of a prefix hides
// the outer ones.
std::optional<std::string_view> prefix_uri(pugi::xml_node element, std::string_view prefix) {
  const std::string declaration = "xmlns:" + std::string(prefix);
  for (pugi::xml_node node = element; node; node = node.parent()) {
    if (pugi::xml_attribute a = node.attribute(declaration.c_str())) return std::string_view(a.value());
  }
  return std::nullopt;
}

}  // namespace

bool is_element(pugi::xml_node node, std::string_view name) {
  if (node.type() != pugi::node_element) return false;
  // The local name is what follows the last colon: the name ends with it, after a colon or alone.
  const std::string_view qualified = node.name();
  if (!qualified.ends_with(name)) return false;
  // For "Path", "x:Path" has its colon at index 6 - 4 - 1 = 1 and matches, while "MyPath" has a
  // "y" there. Equal sizes are tested first, or the index would wrap below zero.
  const bool whole = qualified.size() == name.size() || qualified[qualified.size() - name.size() - 1] == ':';
  return whole && name.find(':') == std::string_view::npos;
}

std::optional<std::string_view> attribute(pugi::xml_node element, std::string_view name) {
  for (pugi::xml_attribute a : element.attributes()) {
    if (std::string_view(a.name()) == name) return std::string_view(a.value());
  }
  return std::nullopt;
}

std::optional<std::string_view> attribute_in_any_namespace(pugi::xml_node element, std::string_view name) {
  for (pugi::xml_attribute a : element.attributes()) {
    if (xml_local_name(a.name()) == name) return std::string_view(a.value());
  }
  return std::nullopt;
}

std::optional<std::string_view> namespaced_attribute(pugi::xml_node element, std::string_view uri,
                                                     std::string_view name) {
  for (pugi::xml_attribute a : element.attributes()) {
    const std::string_view qualified = a.name();
    const std::size_t colon = qualified.rfind(':');
    if (colon == std::string_view::npos || qualified.substr(colon + 1) != name) continue;
    // An undeclared prefix resolves to nothing, which equals no uri, not even an empty one.
    if (prefix_uri(element, qualified.substr(0, colon)) == uri) return std::string_view(a.value());
  }
  return std::nullopt;
}

pugi::xml_node first_child_element(pugi::xml_node element, std::string_view name) {
  for (pugi::xml_node child : element.children()) {
    if (is_element(child, name)) return child;
  }
  // The null node tests false.
  return {};
}

}  // namespace tavro::dwfx
