#include "core/support/json_text.hpp"

#include <cmath>

#include "core/support/hex_text.hpp"
#include "core/support/huge_pages.hpp"
#include "core/support/number_text.hpp"
#include "core/support/utf.hpp"

namespace tavro {
namespace {

bool needs_escape(char c) { return static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\'; }

void append_escape(std::string& out, char c) {
  switch (c) {
    case '"': out += "\\\""; break;
    case '\\': out += "\\\\"; break;
    case '\b': out += "\\b"; break;
    case '\f': out += "\\f"; break;
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
    default:
      out += "\\u00";
      append_hex_byte(out, static_cast<unsigned char>(c), HexCase::Lower);
  }
}

// Runs of characters that need no escape are copied whole, into room reserved once.
void append_escaped_valid(std::string& out, std::string_view text) {
  std::size_t escapes = 0;
  for (char c : text) escapes += needs_escape(c) ? 1 : 0;
  const std::size_t needed = out.size() + text.size() + 5 * escapes + 2;
  if (needed > out.capacity()) {
    out.reserve(needed);
    advise_huge_pages(out.data() + out.size(), out.capacity() - out.size());
  }
  out += '"';
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!needs_escape(text[i])) continue;
    out.append(text.data() + run, i - run);
    append_escape(out, text[i]);
    run = i + 1;
  }
  out.append(text.data() + run, text.size() - run);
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
