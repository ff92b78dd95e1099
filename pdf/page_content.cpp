/*
 * Walks a sheet's visible content and writes it to a page layer as PDF operators. Shapes and clips
 * become paths at once, while texts and images go through the font and image caches shared by the
 * file. Ranges of a long list are drawn into separate layers that hold shapes and clips and only
 * mark where a text or image belongs. Joining then draws the marked items through the main device,
 * so the parts never touch the caches. After an image fails, no further shape, text or image is
 * drawn, and its error becomes the result.
 */
#include "pdf/page_content.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <variant>

#include "core/model/list_parts.hpp"
#include "core/model/matrix_math.hpp"
#include "core/model/page_walk.hpp"
#include "pdf/path.hpp"
#include "pdf/pdf_units.hpp"

namespace tavro::pdf {
namespace {

// The length factor of a transform, or 1 when it collapses or overflows.
double stroke_scale(const Matrix& m) {
  // The determinant is the factor by which areas grow, so its root is a mean length factor:
  // scaling by 2 and 8 gives 4. A mirroring transform has a negative determinant, hence the
  // absolute value.
  const double det = m.a * m.d - m.b * m.c;
  const double s = std::sqrt(std::abs(det));
  return det != 0 && std::isfinite(s) ? s : 1;
}

std::optional<SharedBytes> font_data(const Page& sheet, const std::string& font_uri) {
  if (font_uri.empty()) return std::nullopt;
  // Font names must match exactly, case included, unlike image names.
  for (const Resource& resource : sheet.resources) {
    if (resource.kind == ResourceKind::Font && resource.name == font_uri) return resource.data;
  }
  return std::nullopt;
}

// Draws shapes and clips, which name no shared resource but opacities (see PageLayer).
class PdfShapes : public Device {
 public:
  PdfShapes(PageLayer& layer, const Page& sheet) : layer_(layer), sheet_(sheet) {}

  void shape(const Shape& shape, const Matrix& m) override {
    const std::vector<PathCommand>& path = shape.path();
    const bool arcs = std::any_of(path.begin(), path.end(), [](const PathCommand& c) { return std::holds_alternative<ArcTo>(c); });
    // Arcs are expanded before the matrix is applied, because transforming a command maps an arc's
    // end point but not its radii or rotation.
    write_pdf_path(layer_, transform_commands(arcs ? expand_arcs(path) : path, m), shape.stroke, shape.fill,
                   sheet_.height, stroke_scale(m), shape.fill_rule);
  }

  void begin_group(const GroupEntry& group, const Matrix& m) override {
    // A group without a clip writes nothing, and end_group makes the same test, so every "q" gets
    // its "Q".
    if (!group.clip) return;
    // A PDF clip can only be narrowed, so the state is saved here and restoring it in end_group is
    // what lifts the clip.
    layer_.op("q");
    const std::vector<PointRun> runs = runs_in_points(transform_commands(expand_arcs(*group.clip), m), sheet_.height);
    // An outline without points lets nothing through, as an empty rectangle does.
    if (runs.empty()) layer_.op({0, 0, 0, 0}, "re");
    // The runs need no closing, as clipping closes open subpaths by itself.
    append_runs(layer_, runs, false);
    // "W" takes effect with the next painting operator; "n" provides one that paints nothing.
    layer_.op(group.clip_rule == FillRule::EvenOdd ? "W* n" : "W n");
  }

  void end_group(const GroupEntry& group) override {
    if (group.clip) layer_.op("Q");
  }

 protected:
  PageLayer& layer_;
  const Page& sheet_;
};

// A text or an image of a part, drawn when the part is joined: both number shared fonts and images.
struct TextItem {
  // The address is kept beyond the call that reported the text, so the text must stay in place
  // until the part is joined.
  const Text* text;
  Matrix text_matrix, m;
};
struct ImageItem {
  const Image* image;
  Matrix m;
};
using PartItem = std::variant<TextItem, ImageItem>;

// A range of a long list drawn apart into a part of the layer.
class PdfPart : public ListPart, PdfShapes {
 public:
  // The base receives a reference to a member not yet constructed; that works because its
  // constructor only binds the reference.
  explicit PdfPart(const Page& sheet) : PdfShapes(part_layer_, sheet) {}

  Device& device() override { return *this; }
  std::size_t size() const override { return part_layer_.content().size(); }

  void text(const Text& text, const Matrix& text_matrix, const Matrix& m) override {
    mark(TextItem{&text, text_matrix, m});
  }
  void image(const Image& image, const Matrix& m) override { mark(ImageItem{&image, m}); }

  PageLayer& layer() { return part_layer_; }
  const std::vector<PartItem>& items() const { return items_; }

 private:
  void mark(PartItem item) {
    // The mark takes the index the item is about to get, so mark n stands for items_[n] when the
    // layer is joined.
    part_layer_.mark(items_.size());
    items_.push_back(item);
  }

  PageLayer part_layer_;
  std::vector<PartItem> items_;
};

class PdfDevice : public PdfShapes {
 public:
  PdfDevice(PageLayer& layer, const Page& sheet, PdfFontCache& fonts, PdfImageCache& images)
      : PdfShapes(layer, sheet), fonts_(fonts), images_(images) {}

  Result<Unit, PdfExportError> result() && { return std::move(drawn_); }

  void shape(const Shape& shape, const Matrix& m) override {
    if (drawn_) PdfShapes::shape(shape, m);
  }

  void text(const Text& text, const Matrix& text_matrix, const Matrix& m) override {
    if (!drawn_) return;
    const Matrix c = compose(m, text_matrix);
    // The origin already includes the translation, so only the four linear terms go on as axes.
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
    // Takes the unit square to the image's rectangle: with width 40, height 20 and position (5,
    // 6), the corner (1, 1) lands on (45, 26). It is the innermost factor, applied before the
    // image's own matrix and then m.
    const Matrix box{image.width, 0, 0, image.height, image.x, image.y};
    drawn_ = embed_pdf_image(layer_, sheet_.resources, image.name, compose(compose(m, image.matrix), box),
                             sheet_.height, images_);
  }

  // A long list is drawn in parts on the pool; their texts and images are drawn here as they are joined.
  bool walk_ranges(const ListRanges& list) override {
    // Parts get only the sheet, not this device's layer or caches, since they are drawn on the
    // pool.
    const auto make = [&](bool) { return std::make_unique<PdfPart>(sheet_); };
    return walk_in_parts(list, make, [&](ListPart& joined) {
      // The cast holds because make creates nothing but PdfPart.
      auto& part = static_cast<PdfPart&>(joined);
      if (!drawn_) return;
      // The callback gets a mark's number and draws that item into layer_ through this device,
      // which also records a failed image.
      layer_.join(std::move(part.layer()), [&](std::size_t item) {
        const PartItem& marked = part.items()[item];
        if (const auto* t = std::get_if<TextItem>(&marked)) text(*t->text, t->text_matrix, t->m);
        else if (const auto* i = std::get_if<ImageItem>(&marked)) image(*i->image, i->m);
      });
    });
  }

 private:
  PdfFontCache& fonts_;
  PdfImageCache& images_;
  // Begins as success and changes only in image().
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
