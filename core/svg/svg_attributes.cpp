/*
 * Appends single SVG attributes and coordinate pairs to a caller's string, leaving what it already
 * holds in place. Numbers all go through the plain number writer; short ones are assembled in a
 * stack buffer first, so that the string grows once per attribute.
 */
#include "core/svg/svg_attributes.hpp"

#include "core/support/plain_number.hpp"
#include "core/support/xml_escape.hpp"

namespace tavro::svg {
namespace {

// Names an attribute written in one piece may have.
constexpr std::size_t kShortNameChars = 16;

}  // namespace

void number_attribute(std::string& out, std::string_view name, double value) {
  // Under a short name (every attribute but a few), written in one piece.
  if (name.size() <= kShortNameChars) {
    // The 4 extra chars are the leading space, the equals sign and the two quotes. For the name
    // "x" the number starts at text + 4.
    char text[kShortNameChars + kPlainNumberChars + 4];
    text[0] = ' ';
    name.copy(text + 1, name.size());
    char* const number = text + 1 + name.size();
    number[0] = '=';
    number[1] = '"';
    char* end = write_plain_number(number + 2, value);
    *end++ = '"';
    out.append(text, static_cast<std::size_t>(end - text));
    return;
  }
  // A longer name could overrun the buffer, so it is appended piece by piece with the same result.
  out += ' ';
  out += name;
  out += "=\"";
  append_plain_number(out, value);
  out += '"';
}

void text_attribute(std::string& out, std::string_view name, std::string_view value) {
  out += ' ';
  out += name;
  out += "=\"";
  out += value;
  out += '"';
}

void escaped_attribute(std::string& out, std::string_view name, std::string_view value) {
  out += ' ';
  out += name;
  out += "=\"";
  append_xml_text(out, value);
  out += '"';
}

void transform_attribute(std::string& out, const Matrix& m) {
  out += " transform=\"matrix(";
  const double values[] = {m.a, m.b, m.c, m.d, m.e, m.f};
  for (std::size_t i = 0; i < 6; ++i) {
    if (i > 0) out += ',';
    append_plain_number(out, values[i]);
  }
  out += ")\"";
}

void point_text(std::string& out, double x, double y) {
  // Room for two numbers at their longest and the comma; no terminator is needed, since the length
  // is passed to append.
  char text[2 * kPlainNumberChars + 1];
  char* const comma = write_plain_number(text, x);
  *comma = ',';
  char* const end = write_plain_number(comma + 1, y);
  out.append(text, static_cast<std::size_t>(end - text));
}

}  // namespace tavro::svg
