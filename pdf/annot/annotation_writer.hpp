#pragma once

#include <optional>
#include <vector>

#include "pdf/annot/pdf_annotation.hpp"
#include "pdf/builder/pdf_object_sink.hpp"

namespace tavro::pdf {

// Adds annotations to a file as annotation objects with appearance streams; the fonts and the
// graphics state the appearances share are added once, when first needed.
class AnnotationWriter {
 public:
  explicit AnnotationWriter(PdfObjectSink& file) : file_(file) {}

  // The annotations of the page (sheet height in page units) added to the file, in order; those
  // with nothing to draw, and all on a sheet without height, are left out. Answers the references
  // for the page's Annots.
  std::vector<PdfRef> add(const std::vector<PdfAnnotation>& annotations, double page_height, PdfRef page);

 private:
  PdfObjectSink& file_;
  std::optional<PdfRef> font_;
  std::optional<PdfRef> bold_font_;
  std::optional<PdfRef> fill_alpha_;
};

}  // namespace tavro::pdf
