#include "core/model/page_walk.hpp"

#include <cmath>
#include <numbers>
#include <set>

#include "core/geometry/layer_visibility.hpp"
#include "core/geometry/matrix_math.hpp"

namespace tavro {
namespace {

// From this sweep on an arc is a full turn.
constexpr double kFullTurn = 2 * std::numbers::pi - 1e-9;
// Sweeps below this draw nothing.
constexpr double kNoSweep = 1e-9;
// The control distance of a quarter ellipse as a cubic curve.
constexpr double kKappa = 0.5522847498307935;

std::vector<PathCommand> points_path(const std::vector<Point>& points, bool closed) {
  std::vector<PathCommand> commands;
  if (points.empty()) return commands;
  commands.reserve(points.size() + 1);
  commands.push_back(MoveTo{points[0].x, points[0].y});
  for (std::size_t i = 1; i < points.size(); ++i) commands.push_back(LineTo{points[i].x, points[i].y});
  if (closed) commands.push_back(ClosePath{});
  return commands;
}

std::vector<PathCommand> arc_path(const Arc& arc) {
  std::vector<PathCommand> commands;
  const double sweep = arc.sweep_angle;
  if (!(std::abs(sweep) >= kNoSweep)) return commands;
  const auto point_at = [&](double angle) {
    return Point{arc.cx + arc.rx * std::cos(angle), arc.cy + arc.ry * std::sin(angle)};
  };
  const Point start = point_at(arc.start_angle);
  commands.push_back(MoveTo{start.x, start.y});
  const int parts = std::abs(sweep) >= kFullTurn ? 2 : 1;
  const double part_sweep = sweep / parts;
  for (int i = 1; i <= parts; ++i) {
    const Point to = point_at(arc.start_angle + part_sweep * i);
    commands.push_back(ArcTo{std::abs(part_sweep) > std::numbers::pi, part_sweep > 0, arc.rx, arc.ry, 0, to.x, to.y});
  }
  return commands;
}

std::vector<PathCommand> ellipse_path(const Ellipse& e) {
  const double cx = e.cx, cy = e.cy, rx = e.rx, ry = e.ry, kx = kKappa * rx, ky = kKappa * ry;
  return {MoveTo{cx + rx, cy},
          CubicTo{cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry},
          CubicTo{cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy},
          CubicTo{cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry},
          CubicTo{cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy},
          ClosePath{}};
}

const Paint kNoPaint = NoPaint{};

class Walker {
 public:
  Walker(const Page& page, const WalkOptions& options, Device& device)
      : page_(page), options_(options), device_(device) {
    if (!options.hidden_too) hidden_ = hidden_layer_names(page);
  }

  void walk_page() {
    const Matrix identity;
    for (const Primitive& primitive : page_.primitives) walk(primitive, identity, options_.fold_clip_chains);
    for (const Layer& layer : page_.layers) {
      if (!layer.visible && !options_.hidden_too) continue;
      device_.begin_layer(layer);
      for (const Primitive& primitive : layer.primitives) walk(primitive, identity, false);
      device_.end_layer(layer);
    }
  }

 private:
  bool hidden(const std::optional<std::string>& key) const {
    return !hidden_.empty() && is_hidden_layer(key, page_.layer_refs, hidden_);
  }

  void walk(const Primitive& primitive, const Matrix& m, bool fold) {
    std::visit([&](const auto& p) { visit(primitive, p, m, fold); }, primitive.base());
  }

  void visit(const Primitive& source, const Line& line, const Matrix& m, bool) {
    device_.shape(Shape(source, line.stroke, kNoPaint, FillRule::NonZero), m);
  }
  void visit(const Primitive& source, const Polyline& polyline, const Matrix& m, bool) {
    device_.shape(Shape(source, polyline.stroke, kNoPaint, FillRule::NonZero), m);
  }
  void visit(const Primitive& source, const Polygon& polygon, const Matrix& m, bool) {
    device_.shape(Shape(source, polygon.stroke, polygon.fill, FillRule::NonZero), m);
  }
  void visit(const Primitive& source, const Arc& arc, const Matrix& m, bool) {
    device_.shape(Shape(source, arc.stroke, kNoPaint, FillRule::NonZero), m);
  }
  void visit(const Primitive& source, const Ellipse& ellipse, const Matrix& m, bool) {
    device_.shape(Shape(source, ellipse.stroke, ellipse.fill, FillRule::NonZero), m);
  }
  void visit(const Primitive& source, const Path& path, const Matrix& m, bool) {
    if (hidden(path.layer)) return;
    device_.shape(Shape(source, path.stroke, path.fill_gradient ? *path.fill_gradient : path.fill, path.fill_rule), m);
  }
  void visit(const Primitive&, const Text& text, const Matrix& m, bool) {
    if (hidden(text.layer)) return;
    device_.text(text, text_matrix(text), m);
  }
  void visit(const Primitive&, const Image& image, const Matrix& m, bool) {
    if (hidden(image.layer)) return;
    device_.image(image, m);
  }
  void visit(const Primitive&, const ClipGroup& group, const Matrix& m, bool fold) {
    GroupEntry entry{group.matrix, group.clip ? &*group.clip : nullptr, group.clip_rule, true};
    const std::vector<Primitive>* children = &group.children;
    while (fold && children->size() == 1) {
      const auto* inner = std::get_if<ClipGroup>(&children->front());
      if (!inner || (entry.clip && (inner->clip || !is_identity(inner->matrix)))) break;
      entry.matrix = compose(entry.matrix, inner->matrix);
      if (!entry.clip && inner->clip) {
        entry.clip = &*inner->clip;
        entry.clip_rule = inner->clip_rule;
      }
      children = &inner->children;
    }
    walk_children(entry, *children, m, fold);
  }
  void visit(const Primitive&, const Group& group, const Matrix& m, bool) {
    walk_children(GroupEntry{group.matrix, nullptr, FillRule::NonZero, false}, group.children, m, false);
  }

  void walk_children(const GroupEntry& entry, const std::vector<Primitive>& children, const Matrix& m, bool fold) {
    const Matrix inner = compose(m, entry.matrix);
    device_.begin_group(entry, inner);
    for (const Primitive& child : children) walk(child, inner, fold);
    device_.end_group(entry);
  }

  const Page& page_;
  const WalkOptions& options_;
  Device& device_;
  std::set<std::string> hidden_;
};

}  // namespace

const std::vector<PathCommand>& Shape::path() const {
  if (const auto* own = std::get_if<Path>(&source)) return own->commands;
  if (!path_) {
    path_ = std::visit(
        [](const auto& p) -> std::vector<PathCommand> {
          using T = std::decay_t<decltype(p)>;
          if constexpr (std::is_same_v<T, Line>) return {MoveTo{p.x1, p.y1}, LineTo{p.x2, p.y2}};
          else if constexpr (std::is_same_v<T, Polyline>) return points_path(p.points, p.closed);
          else if constexpr (std::is_same_v<T, Polygon>) return points_path(p.points, true);
          else if constexpr (std::is_same_v<T, Arc>) return arc_path(p);
          else if constexpr (std::is_same_v<T, Ellipse>) return ellipse_path(p);
          else return {};
        },
        source.base());
  }
  return *path_;
}

void walk_visible(const Page& page, const WalkOptions& options, Device& device) {
  Walker(page, options, device).walk_page();
}

Matrix text_matrix(const Text& text) {
  if (text.rotation == 0 || !std::isfinite(text.rotation)) return text.matrix;
  const double cos_r = std::cos(text.rotation), sin_r = std::sin(text.rotation);
  const Matrix r{cos_r, sin_r, -sin_r, cos_r, text.x - text.x * cos_r + text.y * sin_r,
                 text.y - text.x * sin_r - text.y * cos_r};
  return compose(text.matrix, r);
}

}  // namespace tavro
