/*
 * Turns an annotation into two file objects: an appearance stream and the dictionary that points
 * at it through AP. The dictionary builder reports which fonts and graphics state the stream
 * selects; these are created on first need, kept in the writer's members and named in the stream's
 * own Resources. Using one writer for the whole file is what lets its pages share them.
 */
#include "pdf/annot/annotation_writer.hpp"

#include "pdf/annot/annotation_dict.hpp"

namespace tavro::pdf {
namespace {

// Fill opacity of filled annotation shapes.
constexpr float kFillAlpha = 0.18f;

PdfDict annotation_font(std::string_view base_font) {
  PdfDict font;
  font.set("Type", name("Font"))
      .set("Subtype", name("Type1"))
      .set("BaseFont", name(std::string(base_font)))
      .set("Encoding", name("WinAnsiEncoding"));
  return font;
}

PdfDict fill_alpha_state() {
  PdfDict state;
  // Lowers ca, the opacity of fills, and keeps CA at 1, so the outline stays opaque around its 18
  // % fill.
  state.set("Type", name("ExtGState")).set("ca", PdfReal32{kFillAlpha}).set("CA", PdfReal32{1});
  return state;
}

}  // namespace

std::vector<PdfRef> AnnotationWriter::add(const std::vector<PdfAnnotation>& annotations, double page_height,
                                          PdfRef page) {
  std::vector<PdfRef> added;
  // The negated test also turns away a height that is NaN.
  if (!(page_height > 0)) return added;
  for (const PdfAnnotation& annotation : annotations) {
    std::optional<BuiltAnnotation> built = build_annotation_dict(annotation, page_height, page);
    if (!built) continue;
    // After these three lines a set flag implies a filled member, which the dereferences below
    // depend on.
    if (built->uses_font && !font_) font_ = file_.add(annotation_font("Helvetica"));
    if (built->uses_bold_font && !bold_font_) bold_font_ = file_.add(annotation_font("Helvetica-Bold"));
    if (built->uses_fill_alpha && !fill_alpha_) fill_alpha_ = file_.add(fill_alpha_state());
    PdfDict resources;
    if (built->uses_font || built->uses_bold_font) {
      PdfDict fonts;
      if (built->uses_font) fonts.set("Helv", *font_);
      if (built->uses_bold_font) fonts.set("HeBo", *bold_font_);
      resources.set("Font", std::move(fonts));
    }
    if (built->uses_fill_alpha) {
      PdfDict states;
      states.set("GSa", *fill_alpha_);
      resources.set("ExtGState", std::move(states));
    }
    const PdfBox& box = built->bbox;
    PdfDict form;
    form.set("Type", name("XObject"))
        .set("Subtype", name("Form"))
        .set("FormType", 1)
        .set("BBox", real32_array({box[0], box[1], box[2], box[3]}))
        .set("Matrix", real32_array({1, 0, 0, 1, 0, 0}))
        .set("Resources", std::move(resources));
    // The stream goes in first because AP needs its reference.
    const PdfRef appearance = file_.add_stream(std::move(form), built->appearance);
    PdfDict streams;
    streams.set("N", appearance);
    built->dictionary.set("AP", std::move(streams));
    added.push_back(file_.add(std::move(built->dictionary)));
  }
  return added;
}

}  // namespace tavro::pdf
