#include "core/support/json_text.hpp"

#include <cmath>

#include "core/support/hex_text.hpp"
#include "core/support/number_text.hpp"
#include "core/support/utf.hpp"

namespace tavro {
namespace {

void append_escaped_valid(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (byte < 0x20) {
          out += "\\u00";
          append_hex_byte(out, byte, HexCase::Lower);
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  if (is_valid_utf8(text)) append_escaped_valid(out, text);
  else append_escaped_valid(out, sanitize_utf8(text));
}

void append_json_number(std::string& out, double value) {
  if (std::isfinite(value)) append_number(out, value);
  else out += "null";
}

}  // namespace tavro
