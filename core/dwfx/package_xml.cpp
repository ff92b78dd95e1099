/*
 * Parses part text into a tree, dropping the parser's error for a null pointer, and reads an
 * element's leading text.
 */
#include "core/dwfx/package_xml.hpp"

#include "core/dwfx/xaml_document.hpp"

namespace tavro::dwfx {

std::unique_ptr<pugi::xml_document> parse_part_xml(std::string_view text) {
  auto parsed = parse_xml_document(text);
  if (!parsed) return nullptr;
  return std::move(parsed).value();
}

std::optional<std::string_view> element_text(pugi::xml_node element) {
  const pugi::xml_node child = element.first_child();
  // An empty element has a null first child, whose type is neither of these.
  if (child.type() != pugi::node_pcdata && child.type() != pugi::node_cdata) return std::nullopt;
  return std::string_view(child.value());
}

}  // namespace tavro::dwfx
