#include "core/dwfx/xaml_document.hpp"

namespace tavro::dwfx {
namespace {

// Parse options: no DOCTYPE node (its declarations are skipped, never expanded), character and
// predefined entity references decoded, attribute white space normalised as XML says.
constexpr unsigned kParseOptions = pugi::parse_default;

bool deeper_than(const pugi::xml_document& document, std::size_t limit) {
  std::size_t depth = 0;
  pugi::xml_node node = document.first_child();
  if (node) depth = 1;
  while (node) {
    if (node.type() == pugi::node_element && depth > limit) return true;
    if (pugi::xml_node child = node.first_child()) {
      node = child;
      ++depth;
      continue;
    }
    while (node && !node.next_sibling()) {
      node = node.parent();
      --depth;
    }
    if (node) node = node.next_sibling();
  }
  return false;
}

}  // namespace

Result<std::unique_ptr<pugi::xml_document>, XmlTreeError> parse_xml_document(std::string_view text) {
  auto document = std::make_unique<pugi::xml_document>();
  const pugi::xml_parse_result parsed =
      document->load_buffer(text.data(), text.size(), kParseOptions, pugi::encoding_utf8);
  if (!parsed) return fail(XmlTreeError::Malformed);
  if (deeper_than(*document, kMaxXmlDepth)) return fail(XmlTreeError::TooDeep);
  return document;
}

}  // namespace tavro::dwfx
