#include "core/geometry/path_flattening.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/geometry/matrix_math.hpp"
#include "core/geometry/segment_count.hpp"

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
  PathFlattener(const Matrix& m, double scale) : m_(m), scale_(scale) {}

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
    const double length = (distance(p_.x, p_.y, c.x1, c.y1) + distance(c.x1, c.y1, c.x, c.y)) * scale_;
    const int n = segment_count(CurveKind::Quadratic, length);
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
    emit(q_.x, q_.y);
    p_ = q_;
  }

  std::vector<std::vector<Point>> finish() {
    finish_open();
    return std::move(result_);
  }

 private:
  void emit(double x, double y) { open_.push_back(apply(m_, x, y)); }

  void finish_open() {
    if (open_.size() >= 2) result_.push_back(std::move(open_));
    open_ = {};
  }

  Matrix m_;
  double scale_;
  Point p_{}, q_{};
  std::vector<Point> open_;
  std::vector<std::vector<Point>> result_;
};

// End-point to centre conversion of SVG 1.1, appendix F.6.5.
void PathFlattener::arc_to(const ArcTo& c) {
  if (std::abs(c.rx) < kMinArcRadius || std::abs(c.ry) < kMinArcRadius ||
      (std::abs(p_.x - c.x) < kSamePointDistance && std::abs(p_.y - c.y) < kSamePointDistance)) {
    line_to(c.x, c.y);
    return;
  }
  const double phi = c.rotation * std::numbers::pi / 180;
  const double cos_phi = std::cos(phi), sin_phi = std::sin(phi);
  const double hx = (p_.x - c.x) / 2, hy = (p_.y - c.y) / 2;
  const double x1 = cos_phi * hx + sin_phi * hy;
  const double y1 = -sin_phi * hx + cos_phi * hy;
  double rx = std::abs(c.rx), ry = std::abs(c.ry);
  const double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
  if (lambda > 1) {
    rx *= std::sqrt(lambda);
    ry *= std::sqrt(lambda);
  }
  const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
  double k = den > 0 ? std::sqrt(std::max(0.0, (rx * rx * ry * ry - den) / den)) : 0;
  if (c.large_arc == c.sweep) k = -k;
  const double cxp = k * rx * y1 / ry, cyp = -k * ry * x1 / rx;
  const double cx = cos_phi * cxp - sin_phi * cyp + (p_.x + c.x) / 2;
  const double cy = sin_phi * cxp + cos_phi * cyp + (p_.y + c.y) / 2;

  const double ux = (x1 - cxp) / rx, uy = (y1 - cyp) / ry;
  const double vx = (-x1 - cxp) / rx, vy = (-y1 - cyp) / ry;
  const double u_len = std::hypot(ux, uy), v_len = std::hypot(vx, vy);
  double theta1 = 0;
  if (u_len != 0) {
    theta1 = std::acos(std::clamp(ux / u_len, -1.0, 1.0));
    if (uy < 0) theta1 = -theta1;
  }
  double delta = 0;
  if (u_len * v_len != 0) {
    delta = std::acos(std::clamp((ux * vx + uy * vy) / (u_len * v_len), -1.0, 1.0));
    if (ux * vy - uy * vx < 0) delta = -delta;
  }
  constexpr double kTurn = 2 * std::numbers::pi;
  if (c.sweep && delta < 0) delta += kTurn;
  if (!c.sweep && delta > 0) delta -= kTurn;

  const double steps = std::ceil(std::abs(delta) / kTurn * kArcSegmentsPerTurn);
  const int n = std::isfinite(steps) ? static_cast<int>(std::clamp(steps, 2.0, kArcSegmentsPerTurn)) : 2;
  for (int i = 1; i <= n; ++i) {
    const double theta = theta1 + double(i) / n * delta;
    const double ex = rx * std::cos(theta), ey = ry * std::sin(theta);
    emit(cx + cos_phi * ex - sin_phi * ey, cy + sin_phi * ex + cos_phi * ey);
  }
  p_ = {c.x, c.y};
}

}  // namespace

std::vector<std::vector<Point>> flatten_path(const std::vector<PathCommand>& commands, const Matrix& m,
                                             double scale) {
  PathFlattener flattener(m, scale);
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
  return flattener.finish();
}

}  // namespace tavro
