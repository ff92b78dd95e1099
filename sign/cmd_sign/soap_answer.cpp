/*
 * Holds a parsed libxml2 tree and looks up element text in it. parse moves the document into the
 * object, whose deleter frees it with the SoapAnswer. A lookup starts again from the root and
 * stops at the first local name that matches.
 */
#include "sign/cmd_sign/soap_answer.hpp"

#include "core/support/white_space.hpp"
#include "sign/opc/xml_document.hpp"

namespace tavro::sign {
namespace {

// The next element after node in document order, without recursion.
const xmlNode* next_in_order(const xmlNode* node) {
  if (node->children) return node->children;
  while (node) {
    if (node->next) return node->next;
    node = node->parent;
    // Reaching the document node means that the root's whole subtree has been visited, so the walk
    // ends.
    if (node && node->type == XML_DOCUMENT_NODE) return nullptr;
  }
  return nullptr;
}

}  // namespace

std::optional<SoapAnswer> SoapAnswer::parse(std::string_view body, std::string* error) {
  auto doc = parse_untrusted_xml(body, error);
  if (!doc) return std::nullopt;
  return SoapAnswer(doc->release());
}

void SoapAnswer::Free::operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }

std::optional<std::string> SoapAnswer::element_text(std::string_view local_name) const {
  for (const xmlNode* node = xmlDocGetRootElement(doc_.get()); node; node = next_in_order(node)) {
    if (node->type != XML_ELEMENT_NODE || !node->name || local_name != reinterpret_cast<const char*>(node->name))
      continue;
    xmlChar* content = xmlNodeGetContent(node);
    // A present but empty element gives an empty string; nullopt is kept for a name that no
    // element has.
    std::string text = content ? std::string(trim_white_space(reinterpret_cast<const char*>(content))) : std::string();
    xmlFree(content);
    return text;
  }
  return std::nullopt;
}

}  // namespace tavro::sign
