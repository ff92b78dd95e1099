#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>

#include <pugixml.hpp>

#include "core/support/result.hpp"

namespace tavro::dwfx {

// Deepest element nesting accepted in a part; the element walks recurse once per level.
inline constexpr std::size_t kMaxXmlDepth = 256;

enum class XmlTreeError { Malformed, TooDeep };

// Parses UTF-8 XML into a tree. Only the five predefined entities and character references are
// expanded; a DOCTYPE is skipped without reading its declarations. Nesting deeper than kMaxXmlDepth fails.
Result<std::unique_ptr<pugi::xml_document>, XmlTreeError> parse_xml_document(std::string_view text);
// The same without a copy of the text: the tree is built in text, which it changes and points into, so
// text must outlive it.
Result<std::unique_ptr<pugi::xml_document>, XmlTreeError> parse_xml_document_in_place(std::span<char> text);

// Where the root element's start tag ends (just past its '>') in the first bytes of a UTF-8 part, after a
// byte-order mark, XML declaration, comments and processing instructions; npos when those bytes hold no
// complete start tag there (a DOCTYPE included).
std::size_t root_start_tag_end(std::string_view head);

// Just past the '>' that ends the tag opened at text[at], quoted attribute values skipped; npos when
// the text ends first.
std::size_t tag_end(std::string_view text, std::size_t at);

// The root element alone, without its content, from the first bytes of a UTF-8 part: its start tag,
// after a byte-order mark, XML declaration, comments and processing instructions, parsed as an empty
// element. Nothing when those bytes hold no complete start tag there (a DOCTYPE included), it is not
// UTF-8 or it does not parse; the part's full parse then decides.
std::unique_ptr<pugi::xml_document> parse_root_start_tag(std::string_view head);

}  // namespace tavro::dwfx
