/*
 * Reads an OPC relationships text and either lists the types in it that a signature may cover or
 * rebuilds the chosen relationships as canonical bytes. Both functions parse with
 * parse_untrusted_xml, walk the root's children with for_each_relationship and answer nullopt when
 * the parse or the root check fails. The list from the first can be passed as source_types to the
 * second, and since it leaves out the signature types, adding a signature's own relationships
 * later does not change the bytes.
 */
#include "sign/opc/relationships_transform.hpp"

#include <algorithm>
#include <map>

#include <libxml/c14n.h>

#include "sign/opc/opc_names.hpp"
#include "sign/opc/xml_document.hpp"

namespace tavro::sign {
namespace {

const xmlChar* xml(const char* text) { return reinterpret_cast<const xmlChar*>(text); }
// The length of the view is dropped here, so its text must end in a NUL, as a string literal does.
const xmlChar* xml(std::string_view text) { return reinterpret_cast<const xmlChar*>(text.data()); }

bool is_signature_type(std::string_view type) {
  return type == kOriginRelationship || type == kSignatureRelationship || type == kCertificateRelationship;
}

// Each Relationship child of a Relationships root, by the callback.
template <typename Visit>
bool for_each_relationship(const XmlDoc& doc, Visit visit) {
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  if (!is_element(root, "Relationships", kRelationshipsNamespace)) return false;
  for (const xmlNode* child = root->children; child; child = child->next)
    if (is_element(child, "Relationship", kRelationshipsNamespace)) visit(child);
  return true;
}

// The attributes without a namespace, by name (so in Canonical XML order), TargetMode defaulted.
std::map<std::string, std::string> relationship_attributes(const xmlNode* relationship) {
  std::map<std::string, std::string> attributes;
  for (const xmlAttr* attribute = relationship->properties; attribute; attribute = attribute->next) {
    if (attribute->ns) continue;
    xmlChar* value = xmlNodeListGetString(relationship->doc, attribute->children, 1);
    // libxml2 gives null for an attribute with an empty value, which is kept as an empty string.
    attributes[reinterpret_cast<const char*>(attribute->name)] = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
  }
  // try_emplace keeps a mode that the text states, such as External, and fills in a missing one,
  // so a stated and an implied Internal give the same bytes.
  attributes.try_emplace("TargetMode", "Internal");
  return attributes;
}

}  // namespace

std::optional<std::vector<std::string>> signable_relationship_types(std::string_view rels_text) {
  const auto doc = parse_untrusted_xml(rels_text);
  if (!doc) return std::nullopt;
  std::vector<std::string> types;
  const bool ok = for_each_relationship(*doc, [&](const xmlNode* relationship) {
    const auto type = attribute_value(relationship, "Type");
    if (type && !is_signature_type(*type) && std::find(types.begin(), types.end(), *type) == types.end())
      types.push_back(*type);
  });
  if (!ok) return std::nullopt;
  return types;
}

std::optional<std::string> transformed_relationships(std::string_view rels_text,
                                                     const std::vector<std::string>& source_types) {
  const auto doc = parse_untrusted_xml(rels_text);
  if (!doc) return std::nullopt;
  std::vector<std::map<std::string, std::string>> selected;
  const bool ok = for_each_relationship(*doc, [&](const xmlNode* relationship) {
    const auto type = attribute_value(relationship, "Type");
    if (type && std::find(source_types.begin(), source_types.end(), *type) != source_types.end())
      selected.push_back(relationship_attributes(relationship));
  });
  if (!ok) return std::nullopt;
  const auto id_of = [](const std::map<std::string, std::string>& attributes) {
    const auto it = attributes.find("Id");
    return it == attributes.end() ? std::string() : it->second;
  };
  // Ids compare as text, so rId10 comes before rId2; relationships with equal or missing Ids keep
  // their document order.
  std::stable_sort(selected.begin(), selected.end(),
                   [&](const auto& a, const auto& b) { return id_of(a) < id_of(b); });

  // The tree is built anew from the selected attributes, so whitespace, comments and child nodes
  // of the source do not reach the result.
  XmlDoc out(xmlNewDoc(xml("1.0")));
  xmlNode* root = xmlNewDocNode(out.get(), nullptr, xml("Relationships"), nullptr);
  xmlDocSetRootElement(out.get(), root);
  xmlSetNs(root, xmlNewNs(root, xml(kRelationshipsNamespace), nullptr));
  for (const auto& attributes : selected) {
    xmlNode* element = xmlNewChild(root, root->ns, xml("Relationship"), nullptr);
    for (const auto& [name, value] : attributes) xmlNewProp(element, xml(name.c_str()), xml(value.c_str()));
  }
  xmlChar* canonical = nullptr;
  // A null node set means the whole document. The answer is a byte count, negative on failure, and
  // the buffer is allocated by libxml2, hence the xmlFree after the copy.
  const int size = xmlC14NDocDumpMemory(out.get(), nullptr, XML_C14N_1_0, nullptr, 0, &canonical);
  if (size < 0) return std::nullopt;
  std::string text(reinterpret_cast<const char*>(canonical), static_cast<std::size_t>(size));
  xmlFree(canonical);
  return text;
}

}  // namespace tavro::sign
