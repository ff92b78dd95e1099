/*
 * Measures a page by walking its visible content with a device that draws nothing and only widens
 * one running box. Each callback maps defining points through the matrices it is handed, and the
 * box is read once the walk has ended. Curve control points count like end points, while stroke
 * widths and glyph sizes are not added, so the result can differ from the painted edge.
 */
#include "core/svg/content_bbox.hpp"

#include <cmath>

#include "core/model/matrix_math.hpp"
#include "core/model/page_walk.hpp"

namespace tavro::svg {
namespace {

class ExtentDevice : public Device {
 public:
  void shape(const Shape& shape, const Matrix& m) override {
    std::visit([&](const auto& p) { visit(p, m); }, shape.source.base());
  }
  void text(const Text& text, const Matrix& text_matrix, const Matrix& m) override {
    add(compose(m, text_matrix), text.x, text.y);
  }
  void image(const Image& image, const Matrix& m) override {
    add(m, image.x, image.y);
    add(m, image.x + image.width, image.y + image.height);
  }

  std::optional<ContentBox> result() const {
    // A point counts once both axes have had a value that is a number.
    if (!(box_.min_x <= box_.max_x && box_.min_y <= box_.max_y)) return std::nullopt;
    return box_;
  }

 private:
  void add(const Matrix& m, double x, double y) {
    const Point p = apply(m, x, y);
    // Each axis is tested alone, so a point with one coordinate that is not a number still widens
    // the other axis.
    if (!std::isnan(p.x)) {
      box_.min_x = std::fmin(box_.min_x, p.x);
      box_.max_x = std::fmax(box_.max_x, p.x);
    }
    if (!std::isnan(p.y)) {
      box_.min_y = std::fmin(box_.min_y, p.y);
      box_.max_y = std::fmax(box_.max_y, p.y);
    }
  }

  void visit(const Line& line, const Matrix& m) {
    add(m, line.x1, line.y1);
    add(m, line.x2, line.y2);
  }
  void visit(const Polyline& polyline, const Matrix& m) {
    for (const Point& p : polyline.points) add(m, p.x, p.y);
  }
  void visit(const Polygon& polygon, const Matrix& m) {
    for (const Point& p : polygon.points) add(m, p.x, p.y);
  }
  void visit(const Arc& arc, const Matrix& m) { corners(m, arc.cx, arc.cy, arc.rx, arc.ry); }
  void visit(const Ellipse& ellipse, const Matrix& m) {
    corners(m, ellipse.cx, ellipse.cy, ellipse.rx, ellipse.ry);
  }
  void visit(const Path& path, const Matrix& m) {
    for (const PathCommand& command : path.commands) {
      std::visit(
          [&](const auto& c) {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, QuadTo>) add(m, c.x1, c.y1);
            if constexpr (std::is_same_v<C, CubicTo>) {
              add(m, c.x1, c.y1);
              add(m, c.x2, c.y2);
            }
            // ClosePath has no coordinates to read, so this must be settled at compile time; an
            // ArcTo adds only its end point.
            if constexpr (!std::is_same_v<C, ClosePath>) add(m, c.x, c.y);
          },
          command);
    }
  }
  // Takes the shape kinds without an overload above; they add nothing to the box.
  template <typename Other>
  void visit(const Other&, const Matrix&) {}

  void corners(const Matrix& m, double cx, double cy, double rx, double ry) {
    add(m, cx - rx, cy - ry);
    add(m, cx + rx, cy + ry);
  }

  // Starts inside out: the first point sets both ends of each axis, and a box no point reached
  // keeps min above max, which result() reports as absent.
  ContentBox box_{INFINITY, INFINITY, -INFINITY, -INFINITY};
};

}  // namespace

std::optional<ContentBox> content_bbox(const Page& page) {
  ExtentDevice device;
  walk_visible(page, WalkOptions{}, device);
  return device.result();
}

}  // namespace tavro::svg
