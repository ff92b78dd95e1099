#pragma once

#include <optional>
#include <string>

#include "pdf/annot/appearance.hpp"
#include "pdf/annot/pdf_annotation.hpp"
#include "pdf/builder/pdf_value.hpp"

namespace tavro::pdf {

// One annotation ready for the file: its dictionary (without "AP") and its appearance.
struct BuiltAnnotation {
  PdfDict dictionary;
  std::string appearance;
  PdfBox bbox{};  // equal to the dictionary's Rect
  bool uses_font = false;        // the appearance selects the font "Helv"
  bool uses_bold_font = false;   // the appearance selects the font "HeBo"
  bool uses_fill_alpha = false;  // the appearance selects the graphics state "GSa"
};

// The annotation as a PDF markup annotation on the page (sheet height in page units), or nothing
// when its mode has no PDF form or it has nothing to draw.
std::optional<BuiltAnnotation> build_annotation_dict(const PdfAnnotation& annotation, double page_height,
                                                     PdfRef page);

// "#rrggbb" (leading "#" optional, either case) as 0..1 channels; anything else the default red.
Rgb parse_annotation_color(const std::optional<std::string>& color);

}  // namespace tavro::pdf
