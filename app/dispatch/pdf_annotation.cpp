/*
 * Converts annotation input, in which many fields may be absent, into PdfAnnotation records with
 * plain flags. The list arrives by value, so the strings and point lists are moved out of it
 * instead of copied. Flags left out get their defaults here and nowhere later in this function;
 * stroke_width is passed on as it stands.
 */
#include "app/dispatch/pdf_annotation.hpp"

#include <utility>

namespace tavro::app {

std::vector<PdfAnnotation> to_pdf_annotations(std::optional<std::vector<AnnotationInfo>> infos) {
  std::vector<PdfAnnotation> result;
  if (!infos) return result;
  result.reserve(infos->size());
  for (AnnotationInfo& info : *infos) {
    // Designated initialisers have to follow the order in which PdfAnnotation declares its fields.
    // With no arrow flags set the result has an arrow at the end only; double_arrow true adds the
    // start, unless arrow_start is explicitly false.
    result.push_back({
        .page_index = info.page_index,
        .mode = std::move(info.mode),
        .points = std::move(info.points),
        .label = std::move(info.label),
        .segment_labels = std::move(info.segment_labels),
        .perimeter_label = std::move(info.perimeter_label),
        .color = std::move(info.color),
        .name = std::move(info.name),
        .note = std::move(info.note),
        .text = std::move(info.text),
        .filled = info.filled.value_or(false),
        .stroke_style = std::move(info.stroke_style),
        .stroke_width = info.stroke_width,
        // An explicit start wins; otherwise a double arrow decides.
        .arrow_start = info.arrow_start.value_or(info.double_arrow.value_or(false)),
        .arrow_end = info.arrow_end.value_or(true),
        .markup = info.markup.value_or(false),
        .closed = info.closed.value_or(false),
        .cloud = info.cloud.value_or(false),
        .hide_segments = info.hide_segments.value_or(false),
        .diameter = info.diameter.value_or(false),
    });
  }
  return result;
}

}  // namespace tavro::app
