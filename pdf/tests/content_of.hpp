#pragma once

#include <string>

#include "core/model/document.hpp"
#include "pdf/builder/document_resources.hpp"
#include "pdf/builder/page_layer.hpp"
#include "pdf/page_content.hpp"

namespace tavro::pdf::testing {

// The content operators that one primitive puts on a page of that height, and the resources it made.
struct DrawnPrimitive {
  std::string content;
  DocumentResources resources;
};

inline DrawnPrimitive draw_one(const Primitive& primitive, double page_height = 1000, const Matrix& m = {}) {
  DrawnPrimitive drawn;
  PageLayer layer(drawn.resources);
  Page sheet;
  sheet.height = page_height;
  sheet.primitives = {Group{{primitive}, m}};
  PdfFontCache fonts;
  PdfImageCache images;
  if (!page_content_to_pdf(sheet, layer, fonts, images)) return drawn;
  drawn.content = layer.content();
  return drawn;
}

inline std::string content_of(const Primitive& primitive, double page_height = 1000, const Matrix& m = {}) {
  return draw_one(primitive, page_height, m).content;
}

}  // namespace tavro::pdf::testing
