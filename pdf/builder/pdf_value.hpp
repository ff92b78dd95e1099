#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tavro::pdf {

struct PdfValue;

// An indirect reference; the objects this writer makes have generation 0.
struct PdfRef {
  std::uint32_t number = 0;
  std::uint16_t generation = 0;
  bool operator==(const PdfRef&) const = default;
};

// A real kept at 32-bit precision, written in the shortest form that reads back to the same float.
struct PdfReal32 {
  float value = 0;
};

struct PdfName {
  std::string name;  // without the slash
};

// A string of bytes, written as a hexadecimal string when hex is set, as a literal otherwise.
struct PdfString {
  std::string bytes;
  bool hex = false;
};

struct PdfArray {
  std::vector<PdfValue> items;
};

struct PdfDictEntry;

// A dictionary whose keys are written in the order they were set. Its special members are defined once
// PdfDictEntry is complete, which the standard library needs of a vector's element type (clang's checks).
struct PdfDict {
  PdfDict();
  PdfDict(const PdfDict&);
  PdfDict(PdfDict&&) noexcept;
  PdfDict& operator=(const PdfDict&);
  PdfDict& operator=(PdfDict&&) noexcept;
  ~PdfDict();

  std::vector<PdfDictEntry> entries;

  // Replaces the value of a key already set, otherwise appends it.
  PdfDict& set(std::string_view key, PdfValue value);
  const PdfValue* find(std::string_view key) const;
};

struct PdfNull {};

struct PdfValue {
  using Variant =
      std::variant<PdfNull, bool, std::int64_t, double, PdfReal32, PdfName, PdfString, PdfRef, PdfArray, PdfDict>;

  PdfValue() = default;
  PdfValue(PdfNull v) : value(v) {}
  PdfValue(bool v) : value(v) {}
  PdfValue(int v) : value(std::int64_t{v}) {}
  PdfValue(std::int64_t v) : value(v) {}
  PdfValue(std::size_t v) : value(static_cast<std::int64_t>(v)) {}
  PdfValue(std::uint32_t v) : value(std::int64_t{v}) {}
  PdfValue(double v) : value(v) {}
  PdfValue(PdfReal32 v) : value(v) {}
  PdfValue(PdfName v) : value(std::move(v)) {}
  PdfValue(PdfString v) : value(std::move(v)) {}
  PdfValue(PdfRef v) : value(v) {}
  PdfValue(PdfArray v) : value(std::move(v)) {}
  PdfValue(PdfDict v) : value(std::move(v)) {}

  Variant value;
};

struct PdfDictEntry {
  std::string key;
  PdfValue value;
};

inline PdfDict::PdfDict() = default;
inline PdfDict::PdfDict(const PdfDict&) = default;
inline PdfDict::PdfDict(PdfDict&&) noexcept = default;
inline PdfDict& PdfDict::operator=(const PdfDict&) = default;
inline PdfDict& PdfDict::operator=(PdfDict&&) noexcept = default;
inline PdfDict::~PdfDict() = default;

inline PdfName name(std::string_view text) { return {std::string(text)}; }
PdfArray array(std::initializer_list<PdfValue> items);
// The numbers as 32-bit reals.
PdfArray real32_array(std::initializer_list<double> values);
void append_real32(PdfArray& array, double value);
// The text as a PDF text string: the byte-order mark FE FF and UTF-16BE, hexadecimal.
PdfString text_string(std::string_view utf8);

// Appends the bytes as a hexadecimal string ("<4F6C61>").
void append_hex_string(std::string& out, std::string_view bytes);
// Appends the value in PDF syntax.
void append_value(std::string& out, const PdfValue& value);
// A name as written after its slash: bytes outside the regular characters as #xx.
void append_name(std::string& out, std::string_view name);

}  // namespace tavro::pdf
