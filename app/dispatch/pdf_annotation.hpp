#pragma once

#include <optional>
#include <vector>

#include "app/dispatch/annotation_info.hpp"
#include "pdf/annot/pdf_annotation.hpp"

namespace tavro::app {

using pdf::PdfAnnotation;

// One record per annotation, in order, none skipped; an absent list gives none. Texts and points move.
std::vector<PdfAnnotation> to_pdf_annotations(std::optional<std::vector<AnnotationInfo>> infos);

}  // namespace tavro::app
