#include "core/support/json_text.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/support/hex_text.hpp"
#include "core/support/huge_pages.hpp"
#include "core/support/number_text.hpp"
#include "core/support/utf.hpp"

namespace tavro {
namespace {

constexpr bool needs_escape(char c) { return static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\'; }

// The two-character escape of c, or nothing where c is written as \u00XX.
constexpr std::string_view short_escape(char c) {
  switch (c) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case '\b': return "\\b";
    case '\f': return "\\f";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    default: return {};
  }
}

void append_escape(std::string& out, char c) {
  if (const std::string_view escape = short_escape(c); !escape.empty()) {
    out += escape;
    return;
  }
  out += "\\u00";
  append_hex_byte(out, static_cast<unsigned char>(c), HexCase::Lower);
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

// Bytes append_escape writes for c.
constexpr std::size_t escape_size(char c) { return short_escape(c).empty() ? 6 : 2; }

// Bytes a string grows by when each byte is escaped, looked up without a branch per byte.
constexpr std::array<std::uint8_t, 256> escape_growth_table() {
  std::array<std::uint8_t, 256> growth{};
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    growth[byte] = needs_escape(c) ? static_cast<std::uint8_t>(escape_size(c) - 1) : 0;
  }
  return growth;
}

}  // namespace

std::string json_string(std::string text) {
  if (!is_valid_utf8(text)) {
    std::string out;
    append_json_string(out, text);
    return out;
  }
  const std::size_t size = text.size();
  static constexpr auto kEscapeGrowth = escape_growth_table();
  std::size_t grown = size + 2;
  for (const char c : text) grown += kEscapeGrowth[static_cast<unsigned char>(c)];
  text.resize(grown);
  // From the end back, each run of plain bytes moves right past the escapes before it: nothing is
  // overwritten before it is read.
  std::size_t to = grown - 1;
  text[to] = '"';
  std::size_t run_end = size;
  for (std::size_t from = size; from-- > 0;) {
    if (!needs_escape(text[from])) continue;
    const std::size_t run = run_end - from - 1;
    to -= run;
    std::memmove(text.data() + to, text.data() + from + 1, run);
    std::string escape;
    append_escape(escape, text[from]);
    to -= escape.size();
    escape.copy(text.data() + to, escape.size());
    run_end = from;
  }
  std::memmove(text.data() + 1, text.data(), run_end);
  text[0] = '"';
  return text;
}

void append_json_string(std::string& out, std::string_view text) {
  if (is_valid_utf8(text)) append_escaped_valid(out, text);
  else append_escaped_valid(out, sanitize_utf8(text));
}

void append_json_number(std::string& out, double value) {
  if (std::isfinite(value)) append_number(out, value);
  else out += "null";
}

}  // namespace tavro
