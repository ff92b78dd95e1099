#pragma once

#include <optional>
#include <vector>

#include "pdf/annot/appearance.hpp"
#include "pdf/annot/pdf_annotation.hpp"

namespace tavro::pdf {

// Page points (y upward) of a point in page units on a sheet page_height units high.
Point page_point(const AnnotationPoint& p, double page_height);

// What the annotation layer draws with a record besides its shape, as the viewer shows it at 100 %:
// measurement, segment and perimeter labels (none for a markup), the circle of a radius (dashed
// with the record's dash) and the arc of an angle.
FigureMarks figure_marks(const PdfAnnotation& annotation, double page_height,
                         const std::optional<std::vector<double>>& dash);

}  // namespace tavro::pdf
