/*
 * Turns path commands into polylines: curves are sampled in path coordinates, and each sample goes
 * through the matrix as it is stored. flatten_path hands the commands in order to a PathFlattener,
 * which tracks the current point and the start of the sub-path. The output vector is also the
 * working store: its first kept_ entries are done and the next one is being filled. finish has to
 * come last, since it settles the open sub-polyline and cuts off what lies behind the kept ones.
 */
#include "core/geometry/path_flattening.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/geometry/arc_centre.hpp"
#include "core/geometry/segment_count.hpp"
#include "core/model/matrix_math.hpp"

namespace tavro {
namespace {

// Below this radius an elliptical arc is drawn as a straight segment.
constexpr double kMinArcRadius = 1e-9;
// End points closer than this on both axes make an elliptical arc a straight segment.
constexpr double kSamePointDistance = 1e-12;
// Segments of an elliptical path arc per full turn.
constexpr double kArcSegmentsPerTurn = 48;

double distance(double x0, double y0, double x1, double y1) { return std::hypot(x1 - x0, y1 - y0); }

class PathFlattener {
 public:
  PathFlattener(std::vector<std::vector<Point>>& contours, const Matrix& m, double scale)
      : contours_(contours), m_(m), scale_(scale) {
    start_contour();
  }

  void move_to(double x, double y) {
    finish_open();
    emit(x, y);
    p_ = q_ = {x, y};
  }

  void line_to(double x, double y) {
    emit(x, y);
    p_ = {x, y};
  }

  void quad_to(const QuadTo& c) {
    // The control polygon is at least as long as the curve, so the estimate errs towards more
    // segments. A scaled length of 95 gives 10 segments, and 400 is held at 16.
    const double length = (distance(p_.x, p_.y, c.x1, c.y1) + distance(c.x1, c.y1, c.x, c.y)) * scale_;
    const int n = segment_count(CurveKind::Quadratic, length);
    // Starts at 1 because the point at t = 0 is p_, already emitted by the command before.
    for (int i = 1; i <= n; ++i) {
      const double t = double(i) / n, u = 1 - t;
      emit(u * u * p_.x + 2 * u * t * c.x1 + t * t * c.x, u * u * p_.y + 2 * u * t * c.y1 + t * t * c.y);
    }
    p_ = {c.x, c.y};
  }

  void cubic_to(const CubicTo& c) {
    const double length = (distance(p_.x, p_.y, c.x1, c.y1) + distance(c.x1, c.y1, c.x2, c.y2) +
                           distance(c.x2, c.y2, c.x, c.y)) *
                          scale_;
    const int n = segment_count(CurveKind::Cubic, length);
    for (int i = 1; i <= n; ++i) {
      const double t = double(i) / n, u = 1 - t;
      const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
      emit(w0 * p_.x + w1 * c.x1 + w2 * c.x2 + w3 * c.x, w0 * p_.y + w1 * c.y1 + w2 * c.y2 + w3 * c.y);
    }
    p_ = {c.x, c.y};
  }

  void arc_to(const ArcTo& c);

  void close() {
    // The sub-polyline stays open, so a line that follows without a move carries on in it from the
    // start point.
    emit(q_.x, q_.y);
    p_ = q_;
  }

  void finish() {
    finish_open();
    contours_.resize(kept_);
  }

 private:
  // The open sub-polyline is the contour after the kept ones.
  void emit(double x, double y) { contours_[kept_].push_back(apply(m_, x, y)); }

  void finish_open() {
    // A lone point, as left by two moves in a row, is not kept; its slot is cleared and filled
    // again.
    if (contours_[kept_].size() >= 2) ++kept_;
    start_contour();
  }

  void start_contour() {
    // Keeps contours_[kept_] valid for emit. Clearing an old contour leaves its capacity, so its
    // buffer is reused.
    if (contours_.size() == kept_) contours_.emplace_back();
    contours_[kept_].clear();
  }

  std::vector<std::vector<Point>>& contours_;
  std::size_t kept_ = 0;
  Matrix m_;
  double scale_;
  Point p_{}, q_{};
};

void PathFlattener::arc_to(const ArcTo& c) {
  if (std::abs(c.rx) < kMinArcRadius || std::abs(c.ry) < kMinArcRadius ||
      (std::abs(p_.x - c.x) < kSamePointDistance && std::abs(p_.y - c.y) < kSamePointDistance)) {
    line_to(c.x, c.y);
    return;
  }
  const ArcCentre arc = arc_centre(p_, c);
  constexpr double kTurn = 2 * std::numbers::pi;
  const double steps = std::ceil(std::abs(arc.delta) / kTurn * kArcSegmentsPerTurn);
  // A quarter turn gives 12 segments. The finite check comes before the cast, which is undefined
  // for NaN.
  const int n = std::isfinite(steps) ? static_cast<int>(std::clamp(steps, 2.0, kArcSegmentsPerTurn)) : 2;
  for (int i = 1; i <= n; ++i) {
    const Point point = arc.at(arc.theta1 + double(i) / n * arc.delta);
    emit(point.x, point.y);
  }
  // Takes the command's own end point, so rounding in the last sample does not carry into the next
  // segment.
  p_ = {c.x, c.y};
}

}  // namespace

void flatten_path(std::vector<std::vector<Point>>& contours, const std::vector<PathCommand>& commands,
                  const Matrix& m, double scale) {
  PathFlattener flattener(contours, m, scale);
  for (const PathCommand& command : commands) {
    std::visit(
        [&](const auto& c) {
          using C = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<C, MoveTo>) flattener.move_to(c.x, c.y);
          else if constexpr (std::is_same_v<C, LineTo>) flattener.line_to(c.x, c.y);
          else if constexpr (std::is_same_v<C, QuadTo>) flattener.quad_to(c);
          else if constexpr (std::is_same_v<C, CubicTo>) flattener.cubic_to(c);
          else if constexpr (std::is_same_v<C, ArcTo>) flattener.arc_to(c);
          else flattener.close();
        },
        command);
  }
  flattener.finish();
}

}  // namespace tavro
