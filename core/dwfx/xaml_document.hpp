#pragma once

#include <cstddef>
#include <memory>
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

}  // namespace tavro::dwfx
