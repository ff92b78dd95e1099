/*
 * Turns UTF-8 XML into pugixml trees and finds the end of a start tag in raw text. Both full
 * parses end in checked_tree, so a caller receives a tree only when pugixml accepted the text and
 * its nesting stays within kMaxXmlDepth, the bound recursive walks rely on. The root scan needs
 * only the first bytes of a part: it skips the prolog, finds the tag's end and hands the tag,
 * closed as an empty element, to the ordinary parse.
 */
#include "core/dwfx/xaml_document.hpp"

#include <string>

#include "core/support/utf.hpp"

namespace tavro::dwfx {
namespace {

// Parse options: no DOCTYPE node (its declarations are skipped, never expanded), character and
// predefined entity references decoded, attribute white space normalised as XML says.
constexpr unsigned kParseOptions = pugi::parse_default;

// Walks the tree in document order with a loop, since recursion over a tree whose depth is not yet
// known could exhaust the stack. Top-level nodes have depth 1, so with a limit of 256 an element
// at 257 fails, while text at that depth does not count.
bool deeper_than(const pugi::xml_document& document, std::size_t limit) {
  std::size_t depth = 0;
  pugi::xml_node node = document.first_child();
  if (node) depth = 1;
  while (node) {
    if (depth > limit && node.type() == pugi::node_element) return true;
    if (pugi::xml_node child = node.first_child()) {
      node = child;
      ++depth;
      continue;
    }
    // Up until a node with a next sibling; each sibling is asked for once.
    pugi::xml_node next = node.next_sibling();
    // The climb ends above the document node, which has neither sibling nor parent.
    while (!next) {
      node = node.parent();
      if (!node) return false;
      --depth;
      next = node.next_sibling();
    }
    node = next;
  }
  return false;
}

Result<std::unique_ptr<pugi::xml_document>, XmlTreeError> checked_tree(std::unique_ptr<pugi::xml_document> document,
                                                                   const pugi::xml_parse_result& parsed) {
  if (!parsed) return fail(XmlTreeError::Malformed);
  if (deeper_than(*document, kMaxXmlDepth)) return fail(XmlTreeError::TooDeep);
  return document;
}

}  // namespace

std::size_t root_start_tag_end(std::string_view head) {
  std::size_t at = head.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  while (true) {
    at = head.find_first_not_of(" \t\r\n", at);
    // A '<' in the last byte is refused too, because rest[1] is read below.
    if (at == std::string_view::npos || head[at] != '<' || at + 1 >= head.size()) return std::string_view::npos;
    const std::string_view rest = head.substr(at);
    if (rest.starts_with("<?") || rest.starts_with("<!--")) {
      const std::string_view close = rest[1] == '?' ? "?>" : "-->";
      const std::size_t end = head.find(close, at + 2);
      if (end == std::string_view::npos) return std::string_view::npos;
      at = end + close.size();
      continue;
    }
    if (rest[1] == '!' || rest[1] == '/') return std::string_view::npos;
    return tag_end(head, at);
  }
}

std::size_t tag_end(std::string_view text, std::size_t at) {
  // For <a b="x>y"> with at 0, the '>' inside the quotes is passed over and the result is 11, the
  // length of the text.
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '>') return i + 1;
    if (c == '"' || c == '\'') {
      // A quoted value is passed over in one search for its closing quote.
      i = text.find(c, i + 1);
      // Must return before the loop's ++i, which would wrap npos to 0 and scan the text again.
      if (i == std::string_view::npos) return i;
    }
  }
  return std::string_view::npos;
}

std::unique_ptr<pugi::xml_document> parse_root_start_tag(std::string_view head) {
  const std::size_t end = root_start_tag_end(head);
  if (end == std::string_view::npos) return nullptr;
  std::string tag(head.substr(0, end));
  // Checked here because pugixml is told the encoding and does not validate it.
  if (!is_valid_utf8(tag)) return nullptr;
  // "<a>" becomes "<a/>", which parses without the content and end tag that were cut off; a tag
  // that closes itself is left alone.
  if (!tag.ends_with("/>")) tag.insert(tag.size() - 1, "/");
  auto parsed = parse_xml_document(tag);
  if (!parsed) return nullptr;
  return std::move(parsed).value();
}

Result<std::unique_ptr<pugi::xml_document>, XmlTreeError> parse_xml_document(std::string_view text) {
  auto document = std::make_unique<pugi::xml_document>();
  const pugi::xml_parse_result parsed =
      document->load_buffer(text.data(), text.size(), kParseOptions, pugi::encoding_utf8);
  return checked_tree(std::move(document), parsed);
}

Result<std::unique_ptr<pugi::xml_document>, XmlTreeError> parse_xml_document_in_place(std::span<char> text) {
  auto document = std::make_unique<pugi::xml_document>();
  // The text may already have been altered when this fails, so it cannot be parsed again.
  const pugi::xml_parse_result parsed =
      document->load_buffer_inplace(text.data(), text.size(), kParseOptions, pugi::encoding_utf8);
  return checked_tree(std::move(document), parsed);
}

}  // namespace tavro::dwfx
