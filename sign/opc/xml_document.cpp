#include "sign/opc/xml_document.hpp"

#include <climits>
#include <mutex>

#include <libxml/parser.h>

namespace tavro::sign {

std::optional<XmlDoc> parse_untrusted_xml(std::string_view text) {
  static std::once_flag initialised;
  std::call_once(initialised, [] { xmlInitParser(); });
  if (text.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  XmlDoc doc(xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                           XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!doc || doc->intSubset || !xmlDocGetRootElement(doc.get())) return std::nullopt;
  return doc;
}

bool is_element(const xmlNode* node, std::string_view local_name, std::string_view namespace_uri) {
  if (!node || node->type != XML_ELEMENT_NODE || !node->name) return false;
  if (local_name != reinterpret_cast<const char*>(node->name)) return false;
  const char* href = node->ns && node->ns->href ? reinterpret_cast<const char*>(node->ns->href) : "";
  return namespace_uri == href;
}

std::optional<std::string> attribute_value(const xmlNode* node, const char* name) {
  xmlChar* value = xmlGetNoNsProp(node, reinterpret_cast<const xmlChar*>(name));
  if (!value) return std::nullopt;
  std::string text(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return text;
}

}  // namespace tavro::sign
