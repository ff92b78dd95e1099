#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/support/result.hpp"
#include "pdf-reader/pdf_file.hpp"
#include "pdf-reader/pdf_object.hpp"
#include "pdf-reader/pdf_read_error.hpp"

namespace tavro::pdf_reader {

using Rect = std::array<double, 4>;

// A dictionary given in place or through a reference; anything else is Malformed.
Result<PdfObject, PdfReadError> resolve_dict(const PdfFile& file, const PdfObject& object);
// An array given in place or through a reference; anything else is Malformed.
Result<PdfObject, PdfReadError> resolve_array(const PdfFile& file, const PdfObject& object);

// The same two, giving nothing instead of an error.
std::optional<PdfObject> lookup_dict(const PdfFile& file, const PdfObject& object);
std::optional<std::vector<PdfObject>> lookup_array(const PdfFile& file, const PdfObject& object);
// lookup_dict and lookup_array of a dictionary's value under key.
std::optional<PdfObject> lookup_dict(const PdfFile& file, const PdfObject& dict, std::string_view key);
std::optional<std::vector<PdfObject>> lookup_array(const PdfFile& file, const PdfObject& dict,
                                                   std::string_view key);

// The integers and reals of an array (in place or through a reference), in order; others skipped.
std::vector<double> read_numbers(const PdfFile& file, const PdfObject& object);
// Exactly four finite numbers, as written.
std::optional<Rect> read_rect(const PdfFile& file, const PdfObject& object);
// Exactly four numbers among the array's elements, as (min x, min y, max x, max y).
std::optional<Rect> read_normalized_rect(const PdfFile& file, const PdfObject& object);

// A text string: UTF-16 after a byte-order mark (FE FF, or FF FE for little-endian), UTF-8 after
// EF BB BF, else one Latin-1 character per byte.
std::string decode_pdf_text(std::string_view bytes);
// One Latin-1 character per byte.
std::string latin1_to_string(std::string_view bytes);

// The reader's words for an object of the wrong kind.
std::string wrong_kind_text(std::string_view expected, const PdfObject& found);

}  // namespace tavro::pdf_reader
