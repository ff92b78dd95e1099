/*
 * Turns outside text into an owned libxml2 tree, or refuses it with a reason, and offers two small
 * readers for the nodes of such a tree. parse_untrusted_xml goes from cheap checks to costly ones:
 * size, a search for a document type, the optional element count, and the full parse. What the
 * parser accepted is then checked once more for a document type and a root element, so callers may
 * rely on a root being there.
 */
#include "sign/opc/xml_document.hpp"

#include <climits>
#include <mutex>

#include <libxml/parser.h>
#include <libxml/xmlreader.h>

namespace tavro::sign {

namespace {

// XML_PARSE_NOENT is left out on purpose of the rules above: with it libxml2 would replace entity
// references by their content.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// The text holds more than limit elements, counted by the streaming reader without building a tree.
bool more_elements_than(std::string_view text, std::size_t limit) {
  xmlTextReaderPtr reader = xmlReaderForMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, kParseOptions);
  if (!reader) return false;
  std::size_t elements = 0;
  // Reading stops at the first element past the limit, so with a limit of 1000 the 1001st ends it,
  // however long the text is.
  while (elements <= limit && xmlTextReaderRead(reader) == 1)
    elements += xmlTextReaderNodeType(reader) == XML_READER_TYPE_ELEMENT;
  xmlFreeTextReader(reader);
  return elements > limit;
}

}  // namespace

std::optional<XmlDoc> parse_untrusted_xml(std::string_view text, std::string* error, std::size_t max_elements) {
  static std::once_flag initialised;
  std::call_once(initialised, [] { xmlInitParser(); });
  const auto refuse = [&](std::string reason) -> std::optional<XmlDoc> {
    if (error) *error = std::move(reason);
    return std::nullopt;
  };
  // This must come first, because the casts to int below rely on it.
  if (text.size() > static_cast<std::size_t>(INT_MAX)) return refuse("documento demasiado grande");
  // Refused before parsing: a declaration could define entities that expand without bound.
  if (text.find("<!DOCTYPE") != std::string_view::npos) return refuse("declaração de tipo de documento recusada");
  if (max_elements > 0 && more_elements_than(text, max_elements))
    return refuse("documento com mais de " + std::to_string(max_elements) + " elementos");
  xmlParserCtxtPtr context = xmlNewParserCtxt();
  if (!context) return refuse("sem memória");
  XmlDoc doc(xmlCtxtReadMemory(context, text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                               kParseOptions));
  std::string reason;
  if (!doc) {
    // The error belongs to the context, so its message is copied before the context is freed.
    const xmlError* last = xmlCtxtGetLastError(context);
    reason = last && last->message ? last->message : "documento mal formado";
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) reason.pop_back();
  }
  xmlFreeParserCtxt(context);
  if (!doc) return refuse(reason);
  // The byte search above misses a declaration in an encoding such as UTF-16, which the parsed
  // tree still shows.
  if (doc->intSubset) return refuse("declaração de tipo de documento recusada");
  if (!xmlDocGetRootElement(doc.get())) return refuse("documento sem elemento raiz");
  return doc;
}

bool is_element(const xmlNode* node, std::string_view local_name, std::string_view namespace_uri) {
  if (!node || node->type != XML_ELEMENT_NODE || !node->name) return false;
  if (local_name != reinterpret_cast<const char*>(node->name)) return false;
  // A node without a namespace counts as having an empty one, so an empty namespace_uri matches
  // it.
  const char* href = node->ns && node->ns->href ? reinterpret_cast<const char*>(node->ns->href) : "";
  return namespace_uri == href;
}

std::optional<std::string> attribute_value(const xmlNode* node, const char* name) {
  // The string is a copy that must be freed. An empty attribute gives an empty string, and only a
  // missing one gives nullopt.
  xmlChar* value = xmlGetNoNsProp(node, reinterpret_cast<const xmlChar*>(name));
  if (!value) return std::nullopt;
  std::string text(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return text;
}

}  // namespace tavro::sign
