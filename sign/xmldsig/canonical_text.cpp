/*
 * Appends text to the caller's buffer byte by byte, replacing the few ASCII characters Canonical
 * XML escapes, so multi-byte UTF-8 passes through unchanged.
 */
#include "sign/xmldsig/canonical_text.hpp"

namespace tavro::sign {

void append_c14n_text(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\r': out += "&#xD;"; break;
      default: out += c;
    }
  }
}

void append_c14n_attribute(std::string& out, std::string_view value) {
  for (const char c : value) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '"': out += "&quot;"; break;
      // Written literally, tabs and line feeds would become spaces when a parser normalises the
      // attribute.
      case '\t': out += "&#x9;"; break;
      case '\n': out += "&#xA;"; break;
      case '\r': out += "&#xD;"; break;
      default: out += c;
    }
  }
}

}  // namespace tavro::sign
