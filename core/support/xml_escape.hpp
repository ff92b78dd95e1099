#pragma once

#include <string>
#include <string_view>

namespace tavro {

// Escapes & < > " ' as entities, the ampersand first; everything else is copied unchanged.
std::string xml_escape(std::string_view text);
void append_xml_escaped(std::string& out, std::string_view text);

}  // namespace tavro
