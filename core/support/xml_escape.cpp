/*
 * Escapes text for XML in two ways. append_xml_escaped goes byte by byte and checks nothing, so
 * multi-byte sequences pass through as they are. append_xml_text and append_xml_attribute share
 * append_xml_characters, which decodes those sequences to drop or replace what a document may not
 * hold.
 */
#include "core/support/xml_escape.hpp"

#include "core/support/utf.hpp"

namespace tavro {

namespace {

void append_escaped(std::string& out, char c) {
  switch (c) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += "&quot;"; break;
    case '\'': out += "&apos;"; break;
    default: out += c;
  }
}

}  // namespace

void append_xml_escaped(std::string& out, std::string_view text) {
  for (char c : text) append_escaped(out, c);
}

namespace {

// Copies text leaving out what XML 1.0 allows nowhere; in an attribute, tab, line feed and carriage
// return become character references.
void append_xml_characters(std::string& out, std::string_view text, bool attribute) {
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x80) {
      const std::size_t start = i;
      const char32_t cp = next_code_point(text, i);
      if (cp == 0xFFFE || cp == 0xFFFF) continue;
      // The decoder returns U+FFFD both for bad input and for a literal one, so the bytes tell
      // them apart; the literal one is copied like any valid sequence.
      if (cp == 0xFFFD && text.substr(start, 3) != "\xEF\xBF\xBD") append_utf8(out, cp);
      else out.append(text.substr(start, i - start));
      continue;
    }
    ++i;
    if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') continue;
    // Of the controls, only tab, line feed and carriage return get this far; a line feed is
    // written as &#10;.
    if (attribute && byte < 0x20) {
      out += "&#" + std::to_string(byte) + ";";
      continue;
    }
    append_escaped(out, static_cast<char>(byte));
  }
}

}  // namespace

void append_xml_attribute(std::string& out, std::string_view text) { append_xml_characters(out, text, true); }

void append_xml_text(std::string& out, std::string_view text) { append_xml_characters(out, text, false); }

std::string xml_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_xml_escaped(out, text);
  return out;
}

}  // namespace tavro
