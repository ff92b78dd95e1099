#pragma once

#include <cstddef>
#include <vector>

#include "pdf/annot/annotation_writer.hpp"
#include "pdf/annot/pdf_annotation.hpp"
#include "pdf/builder/document_builder.hpp"

namespace tavro::pdf {

// The annotations of each selected sheet (selection ascending, without repeats), in the selection's
// order; those of sheets not selected are dropped.
std::vector<std::vector<PdfAnnotation>> annotations_by_page(const std::vector<std::size_t>& selection,
                                                            std::vector<PdfAnnotation> annotations);

// The annotations of a document being built, one page per selected sheet, each written into the file
// with its page as the sheets are drawn, so that the finished file is never read back.
class PageAnnotations {
 public:
  PageAnnotations(PdfDocumentBuilder& builder, const std::vector<std::size_t>& selection,
                  std::vector<PdfAnnotation> annotations)
      : builder_(builder), writer_(builder), groups_(annotations_by_page(selection, std::move(annotations))) {}

  // The annotations of page k (sheet height in page units) go into the file now, and into the page's
  // Annots when it is written; they are let go.
  void write(std::size_t k, double height);

 private:
  PdfDocumentBuilder& builder_;
  AnnotationWriter writer_;
  std::vector<std::vector<PdfAnnotation>> groups_;
};

}  // namespace tavro::pdf
