#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/dispatch/annotation_info.hpp"

namespace tavro::app {

// What the PDF writer uses of an annotation.
struct PdfAnnotation {
  std::size_t page_index = 0;
  std::string mode;
  std::vector<AnnotationPointInfo> points;
  std::string label;
  std::optional<std::string> color;
  std::optional<std::string> name;
  std::optional<std::string> note;
  std::optional<std::string> text;
  bool filled = false;
  std::optional<std::string> stroke_style;
  std::optional<double> stroke_width;
  bool arrow_start = false;
  bool arrow_end = true;
  bool markup = false;
  bool closed = false;
  bool cloud = false;
  bool operator==(const PdfAnnotation&) const = default;
};

// One record per annotation, in order, none skipped; an absent list gives none. Texts and points move.
std::vector<PdfAnnotation> to_pdf_annotations(std::optional<std::vector<AnnotationInfo>> infos);

}  // namespace tavro::app
