#pragma once

// XML of package parts other than fixed pages: parsed with the page reader's tree parser.

#include <memory>
#include <optional>
#include <string_view>

#include <pugixml.hpp>

namespace tavro::dwfx {

// The parsed part, or nothing when the text is not well-formed (or nested too deep).
std::unique_ptr<pugi::xml_document> parse_part_xml(std::string_view text);

// The content of the element's first child when that child is a text node.
std::optional<std::string_view> element_text(pugi::xml_node element);

}  // namespace tavro::dwfx
