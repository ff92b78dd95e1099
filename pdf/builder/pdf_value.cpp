/*
 * Turns a tree of PDF values into PDF syntax appended to one string. append_value visits the
 * variant with ValueWriter, whose array and dictionary cases call append_value again for what they
 * hold, so nested values recurse into the same string. Names and strings are escaped on the way.
 * The other functions build such values.
 */
#include "pdf/builder/pdf_value.hpp"

#include <charconv>

#include "core/support/hex_text.hpp"
#include "core/support/utf.hpp"
#include "pdf/builder/pdf_number.hpp"

namespace tavro::pdf {
namespace {

// PDF white space and delimiters, and '#', cannot stand in a name unescaped.
bool is_regular_name_byte(unsigned char c) {
  if (c < 0x21 || c > 0x7e) return false;
  switch (c) {
    case '(': case ')': case '<': case '>': case '[': case ']':
    case '{': case '}': case '/': case '%': case '#':
      return false;
    default:
      return true;
  }
}

// Parentheses are escaped even when balanced, which spares counting them. Other bytes outside
// printable ASCII take exactly three octal digits, so that a digit after them is not read as part
// of the escape: a line feed followed by "1" gives \0121.
void append_literal(std::string& out, std::string_view bytes) {
  out += '(';
  for (unsigned char c : bytes) {
    if (c == '(' || c == ')' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c > 0x7e) {
      out += '\\';
      out += static_cast<char>('0' + (c >> 6));
      out += static_cast<char>('0' + ((c >> 3) & 7));
      out += static_cast<char>('0' + (c & 7));
    } else {
      out += static_cast<char>(c);
    }
  }
  out += ')';
}

struct ValueWriter {
  std::string& out;

  void operator()(const PdfNull&) const { out += "null"; }
  void operator()(bool v) const { out += v ? "true" : "false"; }
  void operator()(std::int64_t v) const {
    // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
    // room.
    char buffer[24];
    out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
  }
  void operator()(double v) const { append_pdf_number(out, v); }
  void operator()(PdfReal32 v) const { append_pdf_real32(out, v.value); }
  void operator()(const PdfName& v) const {
    out += '/';
    append_name(out, v.name);
  }
  void operator()(const PdfString& v) const {
    if (v.hex) append_hex_string(out, v.bytes);
    else append_literal(out, v.bytes);
  }
  // Object 12 of generation 0 gives "12 0 R". Both numbers are widened to int64_t because a
  // narrower unsigned type would be ambiguous between the bool, integer and double overloads.
  void operator()(const PdfRef& v) const {
    (*this)(std::int64_t{v.number});
    out += ' ';
    (*this)(std::int64_t{v.generation});
    out += " R";
  }
  void operator()(const PdfArray& v) const {
    out += '[';
    for (std::size_t i = 0; i < v.items.size(); ++i) {
      if (i > 0) out += ' ';
      append_value(out, v.items[i]);
    }
    out += ']';
  }
  void operator()(const PdfDict& v) const {
    out += "<<";
    for (const PdfDictEntry& entry : v.entries) {
      out += '/';
      append_name(out, entry.key);
      out += ' ';
      append_value(out, entry.value);
    }
    out += ">>";
  }
};

}  // namespace

// A replaced value keeps its key's place in the written order. The search is linear, and the
// returned reference lets calls be chained.
PdfDict& PdfDict::set(std::string_view key, PdfValue value) {
  for (PdfDictEntry& entry : entries) {
    if (entry.key == key) {
      entry.value = std::move(value);
      return *this;
    }
  }
  entries.push_back({std::string(key), std::move(value)});
  return *this;
}

// The pointer leads into entries, so a later set that appends a key may invalidate it; null when
// the key is absent.
const PdfValue* PdfDict::find(std::string_view key) const {
  for (const PdfDictEntry& entry : entries) {
    if (entry.key == key) return &entry.value;
  }
  return nullptr;
}

PdfArray array(std::initializer_list<PdfValue> items) { return {std::vector<PdfValue>(items)}; }

void append_real32(PdfArray& array, double value) {
  // The alternative is named explicitly so that the number is stored as a PdfReal32; a plain
  // double would be written with three decimals at most.
  array.items.emplace_back().value.emplace<PdfReal32>(PdfReal32{static_cast<float>(value)});
}

PdfArray real32_array(std::initializer_list<double> values) {
  PdfArray out;
  out.items.reserve(values.size());
  for (const double v : values) append_real32(out, v);
  return out;
}

PdfString text_string(std::string_view utf8) {
  // "A" becomes the bytes FE FF 00 41, written <FEFF0041>. An empty text still carries the mark.
  return {"\xFE\xFF" + utf8_to_utf16be_bytes(utf8), true};
}

void append_hex_string(std::string& out, std::string_view bytes) {
  out += '<';
  for (unsigned char c : bytes) append_hex_byte(out, c, HexCase::Upper);
  out += '>';
}

void append_value(std::string& out, const PdfValue& value) { std::visit(ValueWriter{out}, value.value); }

// Works byte by byte, so a character of several UTF-8 bytes gives several escapes. "A B" becomes
// A#20B, and '#' itself becomes #23, which keeps the result unambiguous.
void append_name(std::string& out, std::string_view name) {
  for (unsigned char c : name) {
    if (is_regular_name_byte(c)) {
      out += static_cast<char>(c);
    } else {
      out += '#';
      append_hex_byte(out, c, HexCase::Upper);
    }
  }
}

}  // namespace tavro::pdf
