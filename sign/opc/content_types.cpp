/*
 * Reads a package's content types into two maps and answers lookups from them. parse requires a
 * Types root in the right namespace, then sorts its children into defaults by extension and
 * overrides by part name. Keys are folded on the way in, and lookups must fold in the same way or
 * they would miss.
 */
#include "sign/opc/content_types.hpp"

#include "core/support/lower_case.hpp"
#include "sign/opc/opc_names.hpp"
#include "sign/opc/xml_document.hpp"

namespace tavro::sign {

std::optional<ContentTypes> ContentTypes::parse(std::string_view text) {
  const auto doc = parse_untrusted_xml(text);
  if (!doc) return std::nullopt;
  const xmlNode* root = xmlDocGetRootElement(doc->get());
  if (!is_element(root, "Types", kContentTypesNamespace)) return std::nullopt;
  ContentTypes types;
  for (const xmlNode* child = root->children; child; child = child->next) {
    const auto content_type = attribute_value(child, "ContentType");
    // Children without a ContentType are passed over rather than failing the document. For
    // repeated keys emplace keeps the first entry.
    if (!content_type) continue;
    if (is_element(child, "Default", kContentTypesNamespace)) {
      if (const auto extension = attribute_value(child, "Extension"))
        types.defaults_.emplace(ascii_lower(*extension), *content_type);
    } else if (is_element(child, "Override", kContentTypesNamespace)) {
      if (const auto part = attribute_value(child, "PartName"))
        types.overrides_.emplace(unicode_lower(*part), *content_type);
    }
  }
  return types;
}

std::optional<std::string> ContentTypes::of_part(std::string_view part_name) const {
  if (const auto it = overrides_.find(unicode_lower(part_name)); it != overrides_.end()) return it->second;
  const std::size_t slash = part_name.rfind('/');
  const std::size_t dot = part_name.rfind('.');
  // A dot before the last slash belongs to a folder: "/a.b/c" has no extension, whereas
  // "/_rels/.rels" has "rels".
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return std::nullopt;
  if (const auto it = defaults_.find(ascii_lower(part_name.substr(dot + 1))); it != defaults_.end())
    return it->second;
  return std::nullopt;
}

bool ContentTypes::has_default(std::string_view extension) const {
  return defaults_.contains(ascii_lower(extension));
}

}  // namespace tavro::sign
