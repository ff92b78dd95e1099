#include "pdf/page_content.hpp"

#include <cmath>
#include <numbers>

#include "core/geometry/layer_visibility.hpp"
#include "core/geometry/matrix_math.hpp"
#include "pdf/path.hpp"
#include "pdf/pdf_units.hpp"

namespace tavro::pdf {
namespace {

// Sweeps below this draw nothing.
constexpr double kNoSweep = 1e-9;
// From this sweep on an arc is a full turn, drawn as two halves: its ends coincide.
constexpr double kFullTurn = 2 * std::numbers::pi - 1e-9;
// The control distance of a quarter ellipse as a cubic curve.
constexpr double kKappa = 0.5522847498307935;

// The length factor of a transform, or 1 when it collapses or overflows.
double stroke_scale(const Matrix& m) {
  const double det = m.a * m.d - m.b * m.c;
  const double s = std::sqrt(std::abs(det));
  return det != 0 && std::isfinite(s) ? s : 1;
}

std::vector<PathCommand> arc_commands(const Arc& arc) {
  std::vector<PathCommand> commands;
  const double sweep = arc.sweep_angle;
  if (!(std::abs(sweep) >= kNoSweep)) return commands;
  const auto point_at = [&](double angle) {
    return Point{arc.cx + arc.rx * std::cos(angle), arc.cy + arc.ry * std::sin(angle)};
  };
  const Point start = point_at(arc.start_angle);
  commands.push_back(MoveTo{start.x, start.y});
  // A full turn ends where it starts, which gives an arc no pieces: it is drawn as two halves.
  const int parts = std::abs(sweep) >= kFullTurn ? 2 : 1;
  const double part_sweep = sweep / parts;
  Point from = start;
  for (int i = 1; i <= parts; ++i) {
    const Point to = point_at(arc.start_angle + part_sweep * i);
    for (const CubicPiece& p :
         arc_to_cubics(from, to, arc.rx, arc.ry, 0, std::abs(part_sweep) > std::numbers::pi, part_sweep > 0))
      commands.push_back(CubicTo{p.control1.x, p.control1.y, p.control2.x, p.control2.y, p.end.x, p.end.y});
    from = to;
  }
  return commands;
}

std::vector<PathCommand> ellipse_commands(const Ellipse& e) {
  const double cx = e.cx, cy = e.cy, rx = e.rx, ry = e.ry, kx = kKappa * rx, ky = kKappa * ry;
  return {MoveTo{cx + rx, cy},
          CubicTo{cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry},
          CubicTo{cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy},
          CubicTo{cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry},
          CubicTo{cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy},
          ClosePath{}};
}

std::optional<std::span<const std::uint8_t>> font_data(const Page& sheet, const std::string& font_uri) {
  if (font_uri.empty()) return std::nullopt;
  for (const Resource& resource : sheet.resources) {
    if (resource.kind == ResourceKind::Font && resource.name == font_uri) return resource.data.span();
  }
  return std::nullopt;
}

class PrimitiveWriter {
 public:
  PrimitiveWriter(PageLayer& layer, const Page& sheet, PdfFontCache& fonts, PdfImageCache& images,
                  const std::set<std::string>& hidden_layers)
      : layer_(layer), sheet_(sheet), fonts_(fonts), images_(images), hidden_layers_(hidden_layers) {}

  Result<Unit, PdfExportError> draw(const Primitive& primitive, const Matrix& m) {
    return std::visit([&](const auto& p) { return draw(p, m); }, primitive.base());
  }

 private:
  using Drawn = Result<Unit, PdfExportError>;

  bool hidden(const std::optional<std::string>& layer_key) const {
    return is_hidden_layer(layer_key, sheet_.layer_refs, hidden_layers_);
  }

  void path(const std::vector<PathCommand>& commands, const StrokeStyle& stroke, const Paint& fill,
            const Matrix& m, FillRule rule = FillRule::NonZero) {
    write_pdf_path(layer_, commands, stroke, fill, sheet_.height, stroke_scale(m), rule);
  }

  Drawn draw(const Line& line, const Matrix& m) {
    const Point a = apply(m, line.x1, line.y1), b = apply(m, line.x2, line.y2);
    path({MoveTo{a.x, a.y}, LineTo{b.x, b.y}}, line.stroke, NoPaint{}, m);
    return Unit{};
  }
  Drawn draw(const Polyline& polyline, const Matrix& m) {
    path(points_to_commands(polyline.points, polyline.closed, m), polyline.stroke, NoPaint{}, m);
    return Unit{};
  }
  Drawn draw(const Polygon& polygon, const Matrix& m) {
    path(points_to_commands(polygon.points, true, m), polygon.stroke, polygon.fill, m);
    return Unit{};
  }
  Drawn draw(const Arc& arc, const Matrix& m) {
    path(transform_commands(arc_commands(arc), m), arc.stroke, NoPaint{}, m);
    return Unit{};
  }
  Drawn draw(const Ellipse& ellipse, const Matrix& m) {
    path(transform_commands(ellipse_commands(ellipse), m), ellipse.stroke, ellipse.fill, m);
    return Unit{};
  }
  Drawn draw(const Path& p, const Matrix& m) {
    if (hidden(p.layer)) return Unit{};
    path(transform_commands(expand_arcs(p.commands), m), p.stroke, p.fill_gradient ? *p.fill_gradient : p.fill, m,
         p.fill_rule);
    return Unit{};
  }
  Drawn draw(const Text& text, const Matrix& m) {
    if (hidden(text.layer)) return Unit{};
    const Matrix c = compose(m, text.matrix);
    const Point at = apply(c, text.x, text.y);
    const PdfTextRun run{.text = text.text,
                         .x = at.x,
                         .y = at.y,
                         .font_family = text.font_family,
                         .size = text.font_size * stroke_scale(c),
                         .fill = text.fill,
                         .rotation = std::atan2(c.b, c.a) + text.rotation,
                         .font_uri = text.font_uri,
                         .glyphs = text.glyphs,
                         .font_data = font_data(sheet_, text.font_uri)};
    write_pdf_text(layer_, fonts_, run, sheet_.height);
    return Unit{};
  }
  Drawn draw(const Image& image, const Matrix& m) {
    if (hidden(image.layer)) return Unit{};
    const Matrix box{image.width, 0, 0, image.height, image.x, image.y};
    return embed_pdf_image(layer_, sheet_.resources, image.name, compose(compose(m, image.matrix), box),
                           sheet_.height, images_);
  }
  Drawn draw(const ClipGroup& group, const Matrix& m) {
    const Matrix c = compose(m, group.matrix);
    if (!group.clip) return children(group.children, c);
    layer_.op("q");
    const std::vector<PointRun> runs = runs_in_points(transform_commands(expand_arcs(*group.clip), c), sheet_.height);
    if (!runs.empty()) {
      append_runs(layer_, runs, false);
      layer_.op(group.clip_rule == FillRule::EvenOdd ? "W* n" : "W n");
    }
    Drawn drawn = children(group.children, c);
    layer_.op("Q");
    return drawn;
  }
  Drawn draw(const Group& group, const Matrix& m) { return children(group.children, compose(m, group.matrix)); }

  Drawn children(const std::vector<Primitive>& primitives, const Matrix& m) {
    for (const Primitive& child : primitives) {
      Drawn drawn = draw(child, m);
      if (!drawn) return drawn;
    }
    return Unit{};
  }

  PageLayer& layer_;
  const Page& sheet_;
  PdfFontCache& fonts_;
  PdfImageCache& images_;
  const std::set<std::string>& hidden_layers_;
};

}  // namespace

Result<Unit, PdfExportError> primitive_to_pdf(const Primitive& primitive, const Matrix& m, PageLayer& layer,
                                              const Page& sheet, PdfFontCache& fonts, PdfImageCache& images,
                                              const std::set<std::string>& hidden_layers) {
  return PrimitiveWriter(layer, sheet, fonts, images, hidden_layers).draw(primitive, m);
}

}  // namespace tavro::pdf
