#include "pdf/page_content.hpp"

#include <algorithm>
#include <cmath>

#include "core/model/matrix_math.hpp"
#include "core/model/page_walk.hpp"
#include "pdf/path.hpp"
#include "pdf/pdf_units.hpp"

namespace tavro::pdf {
namespace {

// The length factor of a transform, or 1 when it collapses or overflows.
double stroke_scale(const Matrix& m) {
  const double det = m.a * m.d - m.b * m.c;
  const double s = std::sqrt(std::abs(det));
  return det != 0 && std::isfinite(s) ? s : 1;
}

std::optional<SharedBytes> font_data(const Page& sheet, const std::string& font_uri) {
  if (font_uri.empty()) return std::nullopt;
  for (const Resource& resource : sheet.resources) {
    if (resource.kind == ResourceKind::Font && resource.name == font_uri) return resource.data;
  }
  return std::nullopt;
}

class PdfDevice : public Device {
 public:
  PdfDevice(PageLayer& layer, const Page& sheet, PdfFontCache& fonts, PdfImageCache& images)
      : layer_(layer), sheet_(sheet), fonts_(fonts), images_(images) {}

  Result<Unit, PdfExportError> result() && { return std::move(drawn_); }

  void shape(const Shape& shape, const Matrix& m) override {
    if (!drawn_) return;
    const std::vector<PathCommand>& path = shape.path();
    const bool arcs = std::any_of(path.begin(), path.end(), [](const PathCommand& c) { return std::holds_alternative<ArcTo>(c); });
    write_pdf_path(layer_, transform_commands(arcs ? expand_arcs(path) : path, m), shape.stroke, shape.fill,
                   sheet_.height, stroke_scale(m), shape.fill_rule);
  }

  void text(const Text& text, const Matrix& text_matrix, const Matrix& m) override {
    if (!drawn_) return;
    const Matrix c = compose(m, text_matrix);
    const Point at = apply(c, text.x, text.y);
    const PdfTextRun run{.text = text.text,
                         .x = at.x,
                         .y = at.y,
                         .font_family = text.font_family,
                         .size = text.font_size,
                         .fill = text.fill,
                         .axes = {c.a, c.b, c.c, c.d},
                         .font_uri = text.font_uri,
                         .glyphs = text.glyphs,
                         .advances = text.advances,
                         .font_data = font_data(sheet_, text.font_uri)};
    write_pdf_text(layer_, fonts_, run, sheet_.height);
  }

  void image(const Image& image, const Matrix& m) override {
    if (!drawn_) return;
    const Matrix box{image.width, 0, 0, image.height, image.x, image.y};
    drawn_ = embed_pdf_image(layer_, sheet_.resources, image.name, compose(compose(m, image.matrix), box),
                             sheet_.height, images_);
  }

  void begin_group(const GroupEntry& group, const Matrix& m) override {
    if (!group.clip) return;
    layer_.op("q");
    const std::vector<PointRun> runs = runs_in_points(transform_commands(expand_arcs(*group.clip), m), sheet_.height);
    // An outline without points lets nothing through, as an empty rectangle does.
    if (runs.empty()) layer_.op({0, 0, 0, 0}, "re");
    append_runs(layer_, runs, false);
    layer_.op(group.clip_rule == FillRule::EvenOdd ? "W* n" : "W n");
  }

  void end_group(const GroupEntry& group) override {
    if (group.clip) layer_.op("Q");
  }

 private:
  PageLayer& layer_;
  const Page& sheet_;
  PdfFontCache& fonts_;
  PdfImageCache& images_;
  Result<Unit, PdfExportError> drawn_ = Unit{};
};

}  // namespace

Result<Unit, PdfExportError> page_content_to_pdf(const Page& sheet, PageLayer& layer, PdfFontCache& fonts,
                                                 PdfImageCache& images) {
  PdfDevice device(layer, sheet, fonts, images);
  walk_visible(sheet, WalkOptions{}, device);
  return std::move(device).result();
}

}  // namespace tavro::pdf
