/*
 * Small readers over the libxml2 tree that the signature checks share. has_local_name is the test
 * the others build on, and reference_children uses it with element_text to copy each Reference
 * into plain strings. Missing pieces become empty optionals, which leaves the judgement to the
 * caller.
 */
#include "sign/verify/signed_values.hpp"

#include <cstring>

#include "sign/opc/xml_document.hpp"
#include "sign/verify/signing_time.hpp"

namespace tavro::sign {

bool has_local_name(const xmlNode* node, const char* name) {
  // libxml2 keeps the prefix apart from the node name, so "ds:Reference" matches "Reference"; the
  // namespace is not compared.
  return node && node->type == XML_ELEMENT_NODE && node->name &&
         std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

std::optional<std::string> element_text(const xmlNode* element) {
  // The element must not be null. An empty element has no first child and so gives nothing, not an
  // empty string.
  const xmlNode* child = element->children;
  if (!child || (child->type != XML_TEXT_NODE && child->type != XML_CDATA_SECTION_NODE) || !child->content)
    return std::nullopt;
  return std::string(reinterpret_cast<const char*>(child->content));
}

const xmlNode* child_named(const xmlNode* parent, const char* name) {
  for (const xmlNode* child = parent ? parent->children : nullptr; child; child = child->next)
    if (has_local_name(child, name)) return child;
  return nullptr;
}

std::vector<ReferenceElement> reference_children(const xmlNode* parent) {
  std::vector<ReferenceElement> references;
  for (const xmlNode* child = parent->children; child; child = child->next) {
    if (!has_local_name(child, "Reference")) continue;
    ReferenceElement reference;
    reference.element = child;
    reference.uri = attribute_value(child, "URI");
    for (const xmlNode* part = child->children; part; part = part->next) {
      if (has_local_name(part, "Transforms")) {
        // A Transform without Algorithm still adds an empty string, so the list keeps one entry
        // per Transform and none drops out unnoticed.
        for (const xmlNode* transform = part->children; transform; transform = transform->next)
          if (has_local_name(transform, "Transform"))
            reference.transforms.push_back(attribute_value(transform, "Algorithm").value_or(""));
      } else if (has_local_name(part, "DigestMethod")) {
        // The first DigestMethod that has an Algorithm wins; later ones do not replace it.
        if (!reference.digest_method) reference.digest_method = attribute_value(part, "Algorithm");
      } else if (has_local_name(part, "DigestValue")) {
        // Base64 may be broken over lines, so white space is removed before the value is kept. As
        // above, the first value found stays.
        if (auto text = element_text(part); text && !reference.digest_value)
          reference.digest_value = strip_ascii_whitespace(*text);
      }
    }
    references.push_back(std::move(reference));
  }
  return references;
}

}  // namespace tavro::sign
