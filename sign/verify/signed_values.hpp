#pragma once

#include <optional>
#include <string>
#include <vector>

#include <libxml/tree.h>

namespace tavro::sign {

// The element's text: the character data of its first child when that child is text.
std::optional<std::string> element_text(const xmlNode* element);
// The first child element with that local name.
const xmlNode* child_named(const xmlNode* parent, const char* name);
// One Reference of SignedInfo or of a Manifest.
struct ReferenceElement {
  std::optional<std::string> uri;
  std::vector<std::string> transforms;  // Algorithm of each Transform, in order
  std::optional<std::string> digest_method;
  std::optional<std::string> digest_value;  // white space removed
  const xmlNode* element = nullptr;
};
std::vector<ReferenceElement> reference_children(const xmlNode* parent);

// Calls visit for every element of the subtree in document order.
template <typename Visit>
void for_each_element(const xmlNode* node, const Visit& visit) {
  for (; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    visit(node);
    for_each_element(node->children, visit);
  }
}

bool has_local_name(const xmlNode* node, const char* name);

}  // namespace tavro::sign
