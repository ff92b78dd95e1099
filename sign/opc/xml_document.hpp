#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <libxml/tree.h>

namespace tavro::sign {

struct XmlDocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using XmlDoc = std::unique_ptr<xmlDoc, XmlDocFree>;

// Parses package or signature XML from outside: no network, no DTD loading, no entity expansion; a
// document that carries a document type declaration is refused. Absent when the text is not such XML,
// with the reason in error when one is given. With max_elements, a document of more elements is refused
// by a streaming count before any tree is built.
std::optional<XmlDoc> parse_untrusted_xml(std::string_view text, std::string* error = nullptr,
                                          std::size_t max_elements = 0);

// The element's local name and namespace match.
bool is_element(const xmlNode* node, std::string_view local_name, std::string_view namespace_uri);
// The value of an attribute without a namespace, when present.
std::optional<std::string> attribute_value(const xmlNode* node, const char* name);

}  // namespace tavro::sign
