#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/annotation_entry.hpp"
#include "pdf-reader/object_helpers.hpp"
#include "pdf-reader/page_frame.hpp"
#include "pdf-reader/pdf_file.hpp"
#include "pdf-reader/pdf_object.hpp"

namespace tavro::pdf_reader {

// The kinds that show a word or a note at a place: Stamp, Text (a sticky note) and FileAttachment.
bool is_note_mark(std::string_view subtype);

// A note mark as a text record at the top-left corner of its sheet rectangle: the contents, else the
// stamp's name or the attached file's name. False when there is no rectangle.
bool read_note_mark(const PdfFile& file, const PdfObject& annot, std::string_view subtype, const Rect& sheet_rect,
                    const std::optional<std::string>& contents, AnnotationEntry& entry);

// One polyline record per stroke of an Ink annotation's InkList, each a copy of entry with its own
// points; the second and later strokes' ids end in "_s" and the stroke's position.
std::vector<AnnotationEntry> ink_strokes(const PdfFile& file, const PdfObject& annot, const PageFrame& frame,
                                         const std::optional<std::string>& contents, const AnnotationEntry& entry);

// The text colour a FreeText's default appearance (DA) sets with its last colour operator (g, rg or k),
// as the "#rrggbb" text; none without one.
std::optional<std::string> free_text_color(const PdfObject& annot);

// Consecutive pairs of PDF numbers as points on the sheet; an odd last number is dropped.
std::vector<AnnotationPoint> sheet_points(const std::vector<double>& numbers, const PageFrame& frame);

// "#rrggbb" of a grey (one value), RGB (three) or CMYK (four) colour; none for another count.
std::optional<std::string> annotation_color_text(const std::vector<double>& components);

}  // namespace tavro::pdf_reader
