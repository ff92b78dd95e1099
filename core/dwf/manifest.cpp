/*
 * Turns the XML of a DWF manifest into plain structs that own their strings. One recursive walk
 * goes through the tree, carrying the section it is in, or null outside any section, and that
 * pointer decides where an element's data goes. A nested section starts a walk of its own.
 */
#include "core/dwf/manifest.hpp"

#include "core/dwfx/xaml_document.hpp"
#include "core/dwfx/xaml_xml.hpp"

namespace tavro::dwf {
namespace {

using dwfx::attribute;
using dwfx::is_element;

// Keeps a missing attribute apart from an empty one, and copies the text so that it outlives the
// parsed tree.
std::optional<std::string> attribute_text(pugi::xml_node element, std::string_view name) {
  if (auto value = attribute(element, name)) return std::string(*value);
  return std::nullopt;
}

std::string attribute_or_empty(pugi::xml_node element, std::string_view name) {
  return attribute_text(element, name).value_or(std::string());
}

void read_property(pugi::xml_node element, std::map<std::string, std::string>& properties) {
  const std::string name = attribute_or_empty(element, "name");
  // A repeated name overwrites the earlier value; a property without a name is dropped.
  if (!name.empty()) properties[name] = element.text().get();
}

// What a section's own element says; elements of a nested section are that section's.
void read_section_element(pugi::xml_node element, ManifestSection& section) {
  if (is_element(element, "Resource")) {
    // The values follow the order of ManifestResource's fields, so reordering those means changing
    // this list.
    section.resources.push_back({attribute_or_empty(element, "role"), attribute_or_empty(element, "href"),
                                 attribute_or_empty(element, "mime"), attribute_text(element, "title"),
                                 attribute_text(element, "objectId")});
  } else if (is_element(element, "Paper")) {
    // A missing attribute adds no key, so an earlier value stays.
    if (auto width = attribute_text(element, "width")) section.properties["paperWidth"] = std::move(*width);
    if (auto height = attribute_text(element, "height")) section.properties["paperHeight"] = std::move(*height);
  } else if (is_element(element, "Units")) {
    if (auto value = attribute_text(element, "value")) section.properties["units"] = std::move(*value);
  }
}

void read_elements_below(pugi::xml_node element, ManifestSection* section, DwfManifest& manifest);

void read_section(pugi::xml_node element, DwfManifest& manifest) {
  // Kept local until its children are read. Nested sections push into the same vector meanwhile,
  // which could move an element already in it and leave the pointer dangling. As a result, a
  // section A holding B gives the order B, A.
  ManifestSection section;
  section.name = attribute_or_empty(element, "name");
  section.type = attribute_or_empty(element, "type");
  section.title = attribute_text(element, "title");
  read_elements_below(element, &section, manifest);
  manifest.sections.push_back(std::move(section));
}

// Recursion is bounded by the parser's depth limit.
void read_elements_below(pugi::xml_node element, ManifestSection* section, DwfManifest& manifest) {
  for (pugi::xml_node child : element.children()) {
    if (child.type() != pugi::node_element) continue;
    if (is_element(child, "Section")) {
      // read_section walks the children itself; going on below would credit them to the outer
      // section as well.
      read_section(child, manifest);
      continue;
    }
    if (is_element(child, "Property")) {
      read_property(child, section ? section->properties : manifest.properties);
    } else if (section) {
      read_section_element(child, *section);
    }
    // Goes into elements of all other kinds, known or not, so data inside wrapper elements still
    // reaches the current section.
    read_elements_below(child, section, manifest);
  }
}

}  // namespace

DwfManifest parse_dwf_manifest(std::string_view text) {
  DwfManifest manifest;
  auto document = dwfx::parse_xml_document(text);
  // Starts at the document node, outside any section.
  if (document) read_elements_below(**document, nullptr, manifest);
  return manifest;
}

}  // namespace tavro::dwf
