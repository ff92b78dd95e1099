#include "sign/verify/node_canonical_form.hpp"

#include <algorithm>

#include <libxml/c14n.h>
#include <libxml/xmlIO.h>

#include "sign/xmldsig/dsig_names.hpp"

namespace tavro::sign {
namespace {

// libxml2 asks for every node, attribute and namespace node of the document; those of the element's
// subtree are the node set. They are marked beforehand so that each answer takes constant time; a
// namespace node comes with the element it is in scope on as parent.
int in_subtree(void* apex, xmlNodePtr node, xmlNodePtr parent) {
  const xmlNode* owner = !node || node->type == XML_NAMESPACE_DECL ? parent : node;
  return owner && owner->_private == apex ? 1 : 0;
}

void mark_subtree(xmlNode* node, void* mark) {
  node->_private = mark;
  if (node->type == XML_ELEMENT_NODE)
    for (xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
      attribute->_private = mark;
      for (xmlNode* value = attribute->children; value; value = value->next) value->_private = mark;
    }
  for (xmlNode* child = node->children; child; child = child->next) mark_subtree(child, mark);
}

struct StartTag {
  std::string_view name;
  std::vector<std::string_view> attributes;  // each `name="value"`, as canonical XML writes them
  std::size_t end = 0;                       // just past the ">"
};

// A start tag of canonical XML at position at ("<" then a name): attribute values hold no quote.
std::optional<StartTag> start_tag_at(std::string_view text, std::size_t at) {
  StartTag tag;
  std::size_t cursor = text.find_first_of(" >", at);
  if (cursor == std::string_view::npos) return std::nullopt;
  tag.name = text.substr(at + 1, cursor - at - 1);
  while (text[cursor] == ' ') {
    const std::size_t open = text.find('"', cursor);
    const std::size_t close = open == std::string_view::npos ? open : text.find('"', open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    tag.attributes.push_back(text.substr(cursor + 1, close - cursor));
    cursor = close + 1;
    if (cursor >= text.size()) return std::nullopt;
  }
  if (text[cursor] != '>') return std::nullopt;
  tag.end = cursor + 1;
  return tag;
}

// Where the attribute stands among the element's attributes as written; unknown ones go last.
std::size_t written_position(const xmlNode* element, std::string_view attribute) {
  const std::string_view name = attribute.substr(0, attribute.find('='));
  std::size_t position = 0;
  for (const xmlAttr* property = element->properties; property; property = property->next, ++position) {
    std::string qualified;
    if (property->ns && property->ns->prefix) qualified = std::string(reinterpret_cast<const char*>(property->ns->prefix)) + ":";
    qualified += reinterpret_cast<const char*>(property->name);
    if (qualified == name) return position;
  }
  return position;
}

// The start tag with its attributes in the order the document writes them; the outer element's
// namespace declarations after them, every other element's before.
std::string written_start_tag(const StartTag& tag, const xmlNode* element, bool outer, bool empty) {
  std::vector<std::string_view> attributes, declarations;
  for (const std::string_view attribute : tag.attributes)
    (attribute.starts_with("xmlns") ? declarations : attributes).push_back(attribute);
  std::stable_sort(attributes.begin(), attributes.end(), [&](std::string_view a, std::string_view b) {
    return written_position(element, a) < written_position(element, b);
  });
  attributes.insert(outer ? attributes.end() : attributes.begin(), declarations.begin(), declarations.end());
  std::string out = "<" + std::string(tag.name);
  for (const std::string_view attribute : attributes) out += " " + std::string(attribute);
  return out + (empty ? "/>" : ">");
}

// The elements of the subtree in document order, as canonical XML writes their start tags.
void elements_in_order(const xmlNode* element, std::vector<const xmlNode*>& out) {
  out.push_back(element);
  for (const xmlNode* child = element->children; child; child = child->next)
    if (child->type == XML_ELEMENT_NODE) elements_in_order(child, out);
}

// Canonical XML escapes "<" everywhere but in markup, so every "<" starts a tag, an end tag or a
// processing instruction (whose text may hold anything up to "?>").
std::optional<std::string> legacy_form(std::string_view canonical, const xmlNode* apex, bool collapse_empty) {
  std::vector<const xmlNode*> elements;
  elements_in_order(apex, elements);
  std::string out;
  out.reserve(canonical.size());
  std::size_t next_element = 0;
  std::size_t at = 0;
  while (at < canonical.size()) {
    const std::size_t open = canonical.find('<', at);
    out.append(canonical.substr(at, open == std::string_view::npos ? std::string_view::npos : open - at));
    if (open == std::string_view::npos) break;
    if (open + 1 < canonical.size() && (canonical[open + 1] == '?' || canonical[open + 1] == '/')) {
      const bool instruction = canonical[open + 1] == '?';
      const std::size_t close = canonical.find(instruction ? "?>" : ">", open);
      if (close == std::string_view::npos) return std::nullopt;
      at = close + (instruction ? 2 : 1);
      out.append(canonical.substr(open, at - open));
      continue;
    }
    const auto tag = start_tag_at(canonical, open);
    if (!tag || next_element >= elements.size()) return std::nullopt;
    const std::string end_tag = "</" + std::string(tag->name) + ">";
    const bool empty = collapse_empty && canonical.substr(tag->end).starts_with(end_tag);
    out += written_start_tag(*tag, elements[next_element], next_element == 0, empty);
    ++next_element;
    at = tag->end + (empty ? end_tag.size() : 0);
  }
  return out;
}

}  // namespace

std::optional<C14nMethod> c14n_method_of(std::string_view algorithm) {
  if (algorithm == kC14nAlgorithm) return C14nMethod{XML_C14N_1_0, false};
  if (algorithm == "http://www.w3.org/TR/2001/REC-xml-c14n-20010315#WithComments") return C14nMethod{XML_C14N_1_0, true};
  if (algorithm == "http://www.w3.org/2001/10/xml-exc-c14n#") return C14nMethod{XML_C14N_EXCLUSIVE_1_0, false};
  if (algorithm == "http://www.w3.org/2001/10/xml-exc-c14n#WithComments") return C14nMethod{XML_C14N_EXCLUSIVE_1_0, true};
  if (algorithm == "http://www.w3.org/2006/12/xml-c14n11") return C14nMethod{XML_C14N_1_1, false};
  if (algorithm == "http://www.w3.org/2006/12/xml-c14n11#WithComments") return C14nMethod{XML_C14N_1_1, true};
  return std::nullopt;
}

std::optional<std::string> canonical_form(xmlDoc* doc, const xmlNode* element, C14nMethod method) {
  xmlOutputBufferPtr buffer = xmlAllocOutputBuffer(nullptr);
  if (!buffer) return std::nullopt;
  xmlNode* apex = const_cast<xmlNode*>(element);
  mark_subtree(apex, apex);
  const int done = xmlC14NExecute(doc, in_subtree, apex, method.mode, nullptr, method.with_comments ? 1 : 0, buffer);
  mark_subtree(apex, nullptr);
  std::optional<std::string> out;
  if (done >= 0)
    out.emplace(reinterpret_cast<const char*>(xmlOutputBufferGetContent(buffer)), xmlOutputBufferGetSize(buffer));
  xmlOutputBufferClose(buffer);
  return out;
}

std::vector<std::string> accepted_forms(const std::string& canonical, const xmlNode* element) {
  std::vector<std::string> forms{canonical};
  for (const bool collapse_empty : {true, false})
    if (auto legacy = legacy_form(canonical, element, collapse_empty);
        legacy && std::find(forms.begin(), forms.end(), *legacy) == forms.end())
      forms.push_back(std::move(*legacy));
  return forms;
}

}  // namespace tavro::sign
