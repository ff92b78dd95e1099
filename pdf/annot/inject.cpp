#include "pdf/annot/inject.hpp"

#include <optional>

#include "pdf/annot/annotation_dict.hpp"
#include "pdf/annot/loaded_pdf.hpp"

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
  state.set("Type", name("ExtGState")).set("ca", PdfReal32{kFillAlpha}).set("CA", PdfReal32{1});
  return state;
}

// The shared resources, each added to the file when an appearance first needs it.
struct SharedResources {
  std::optional<PdfRef> font;
  std::optional<PdfRef> bold_font;
  std::optional<PdfRef> fill_alpha;
};

PdfRef add_appearance(LoadedPdf& file, const BuiltAnnotation& built, SharedResources& shared) {
  if (built.uses_font && !shared.font) shared.font = file.add(annotation_font("Helvetica"));
  if (built.uses_bold_font && !shared.bold_font) shared.bold_font = file.add(annotation_font("Helvetica-Bold"));
  if (built.uses_fill_alpha && !shared.fill_alpha) shared.fill_alpha = file.add(fill_alpha_state());
  PdfDict resources;
  if (built.uses_font || built.uses_bold_font) {
    PdfDict fonts;
    if (built.uses_font) fonts.set("Helv", *shared.font);
    if (built.uses_bold_font) fonts.set("HeBo", *shared.bold_font);
    resources.set("Font", std::move(fonts));
  }
  if (built.uses_fill_alpha) {
    PdfDict states;
    states.set("GSa", *shared.fill_alpha);
    resources.set("ExtGState", std::move(states));
  }
  const PdfBox& box = built.bbox;
  PdfDict form;
  form.set("Type", name("XObject"))
      .set("Subtype", name("Form"))
      .set("FormType", 1)
      .set("BBox", real32_array({box[0], box[1], box[2], box[3]}))
      .set("Matrix", real32_array({1, 0, 0, 1, 0, 0}))
      .set("Resources", std::move(resources));
  return file.add_stream(std::move(form), built.appearance);
}

}  // namespace

Result<std::vector<std::uint8_t>, PdfExportError> inject_annotations(
    std::vector<std::uint8_t> pdf, const std::vector<double>& heights,
    const std::vector<std::vector<PdfAnnotation>>& groups) {
  bool any = false;
  for (const auto& group : groups) any = any || !group.empty();
  if (!any) return pdf;

  auto loaded = LoadedPdf::load(std::move(pdf));
  if (!loaded) return fail(PdfExportError::annotations("leitura do PDF: " + loaded.error()));
  LoadedPdf& file = *loaded;
  const std::vector<PdfRef> pages = file.pages();
  SharedResources shared;
  for (std::size_t k = 0; k < pages.size(); ++k) {
    if (k >= groups.size() || groups[k].empty() || k >= heights.size() || !(heights[k] > 0)) continue;
    std::vector<PdfRef> added;
    for (const PdfAnnotation& annotation : groups[k]) {
      std::optional<BuiltAnnotation> built = build_annotation_dict(annotation, heights[k], pages[k]);
      if (!built) continue;
      const PdfRef appearance = add_appearance(file, *built, shared);
      PdfDict streams;
      streams.set("N", appearance);
      built->dictionary.set("AP", std::move(streams));
      added.push_back(file.add(std::move(built->dictionary)));
    }
    if (!added.empty()) file.append_annots(pages[k], added);
  }
  auto written = file.write();
  if (!written) return fail(PdfExportError::annotations("escrita do PDF: " + written.error()));
  return std::move(written).value();
}

}  // namespace tavro::pdf
