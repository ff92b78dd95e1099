/*
 * Reads dictionaries, arrays, numbers, rectangles and text out of PDF objects that may be direct
 * or given by reference. The resolve functions share resolve_kind and explain a failure in an
 * error, for callers that must report it; the lookup functions share lookup_kind and just return
 * nothing, for entries that may be absent. The number and rectangle readers build on the array
 * lookup, while the text functions need no file and turn string bytes into UTF-8.
 */
#include "pdf-reader/object_helpers.hpp"

#include <algorithm>
#include <cmath>

#include "core/support/byte_view.hpp"
#include "core/support/utf.hpp"

namespace tavro::pdf_reader {
namespace {

// Shared by resolve_dict and resolve_array: kind is what the caller wants, words its names in messages.
Result<PdfObject, PdfReadError> resolve_kind(const PdfFile& file, const PdfObject& object, ObjectKind kind,
                                             std::string_view short_name, std::string_view long_name) {
  const std::string wanted(short_name);
  // Only a reference goes through the file. Its errors name the reference, so a message points at
  // the object that led to the bad target.
  if (auto ref = object.reference()) {
    auto target = file.lookup(*ref);
    if (!target) return fail(PdfReadError::malformed("ref " + ref->text() + ": " + target.error()));
    if (target->kind() != kind) {
      return fail(PdfReadError::malformed("ref " + ref->text() + " não é " + wanted + ": " +
                                          wrong_kind_text(long_name, *target)));
    }
    return std::move(target).value();
  }
  // A direct object is returned as a copy, so the caller owns its result in both cases.
  if (object.kind() == kind) return object;
  return fail(PdfReadError::malformed("esperava " + wanted + ", recebido " + object.notation()));
}

// A failed resolve and a value of another kind end alike, so callers can't tell them apart.
std::optional<PdfObject> lookup_kind(const PdfFile& file, const PdfObject& object, ObjectKind kind) {
  auto target = file.resolve(object);
  if (!target || target->kind() != kind) return std::nullopt;
  return std::move(target).value();
}

}  // namespace

std::string wrong_kind_text(std::string_view expected, const PdfObject& found) {
  return "wrong type: expected " + std::string(expected) + ", found " + found.kind_name() + " " +
         found.notation();
}

Result<PdfObject, PdfReadError> resolve_dict(const PdfFile& file, const PdfObject& object) {
  return resolve_kind(file, object, ObjectKind::Dictionary, "dict", "dictionary");
}

Result<PdfObject, PdfReadError> resolve_array(const PdfFile& file, const PdfObject& object) {
  return resolve_kind(file, object, ObjectKind::Array, "array", "array");
}

std::optional<PdfObject> lookup_dict(const PdfFile& file, const PdfObject& object) {
  return lookup_kind(file, object, ObjectKind::Dictionary);
}

std::optional<std::vector<PdfObject>> lookup_array(const PdfFile& file, const PdfObject& object) {
  auto array = lookup_kind(file, object, ObjectKind::Array);
  if (!array) return std::nullopt;
  return array->elements();
}

std::optional<PdfObject> lookup_dict(const PdfFile& file, const PdfObject& dict, std::string_view key) {
  auto value = dict.get(key);
  if (!value) return std::nullopt;
  return lookup_dict(file, *value);
}

std::optional<std::vector<PdfObject>> lookup_array(const PdfFile& file, const PdfObject& dict,
                                                   std::string_view key) {
  auto value = dict.get(key);
  if (!value) return std::nullopt;
  return lookup_array(file, *value);
}

// Elements that are not numbers are left out and later ones move up: [1 /X 3] gives 1, 3. A caller
// relying on positions must therefore check the count. An object that is no array gives an empty
// list.
std::vector<double> read_numbers(const PdfFile& file, const PdfObject& object) {
  std::vector<double> numbers;
  if (auto elements = lookup_array(file, object)) {
    for (const PdfObject& element : *elements) {
      if (auto value = element.number()) numbers.push_back(*value);
    }
  }
  return numbers;
}

// Stricter than read_normalized_rect: exactly four elements, each a finite number, or nothing. The
// corners keep the order they were written in, so the first may lie right of or above the third
// and fourth values.
std::optional<Rect> read_rect(const PdfFile& file, const PdfObject& object) {
  auto elements = lookup_array(file, object);
  if (!elements || elements->size() != 4) return std::nullopt;
  Rect rect{};
  for (std::size_t i = 0; i < 4; ++i) {
    auto value = (*elements)[i].number();
    if (!value || !std::isfinite(*value)) return std::nullopt;
    rect[i] = *value;
  }
  return rect;
}

std::optional<Rect> read_normalized_rect(const PdfFile& file, const PdfObject& object) {
  const std::vector<double> n = read_numbers(file, object);
  if (n.size() != 4) return std::nullopt;
  // Opposite corners may come in either order: [10 20 0 5] becomes 0, 5, 10, 20, with the smaller
  // x and y first.
  return Rect{std::min(n[0], n[2]), std::min(n[1], n[3]), std::max(n[0], n[2]), std::max(n[1], n[3])};
}

std::string decode_pdf_text(std::string_view bytes) {
  // Besides the standard FE FF mark, writers in the wild put FF FE before little-endian units and the
  // newer standard allows UTF-8 after EF BB BF; a C-string terminator carried into the text is dropped.
  const bool big_endian = bytes.starts_with("\xFE\xFF");
  if (big_endian || bytes.starts_with("\xFF\xFE")) {
    std::string_view units = bytes.substr(2);
    // An odd last byte is half a UTF-16 unit and is cut off: 5 bytes after the mark leave 4, or
    // two units.
    units = units.substr(0, units.size() - units.size() % 2);
    std::string text = big_endian ? utf16be_to_utf8(bytes_of(units)) : utf16le_to_utf8(bytes_of(units));
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
  }
  if (bytes.starts_with("\xEF\xBB\xBF")) return sanitize_utf8(bytes.substr(3));
  return latin1_to_string(bytes);
}

std::string latin1_to_string(std::string_view bytes) {
  // ASCII, by far the most common, is its own UTF-8.
  if (std::all_of(bytes.begin(), bytes.end(), [](char byte) { return static_cast<unsigned char>(byte) < 0x80; })) {
    return std::string(bytes);
  }
  std::string text;
  // A lower bound only: each byte from 0x80 up takes two bytes in UTF-8.
  text.reserve(bytes.size());
  // The cast matters where char is signed: byte 0xE9 would otherwise turn negative and widen to a
  // huge code point. With it the byte is U+00E9, written as C3 A9.
  for (const char byte : bytes) append_utf8(text, static_cast<unsigned char>(byte));
  return text;
}

}  // namespace tavro::pdf_reader
