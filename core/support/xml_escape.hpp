#pragma once

#include <string>
#include <string_view>

namespace tavro {

// Escapes & < > " ' as entities, the ampersand first; everything else is copied unchanged.
std::string xml_escape(std::string_view text);
void append_xml_escaped(std::string& out, std::string_view text);
// Text for an XML document: escaped as above, leaving out the characters XML 1.0 allows nowhere
// (controls other than tab, line feed and carriage return, U+FFFE, U+FFFF); an invalid UTF-8
// sequence, an unpaired surrogate included, becomes U+FFFD.
void append_xml_text(std::string& out, std::string_view text);
// An attribute value: as append_xml_text, with tab, line feed and carriage return as character
// references, which a reader's attribute-value normalisation keeps (a literal one becomes a space).
void append_xml_attribute(std::string& out, std::string_view text);

}  // namespace tavro
