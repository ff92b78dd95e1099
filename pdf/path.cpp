/*
 * Converts path commands into PDF path operators and paints them with colour, opacity and line
 * width. Commands become runs of points in which handle flags tell curves from lines; the runs are
 * mapped to PDF points, and append_runs reads the flags back to write each segment. RunBuilder and
 * append_runs must agree on that flag pattern. expand_arcs and transform_commands prepare commands
 * beforehand and must be applied in that order, since an arc cannot be carried through a matrix
 * whole.
 */
#include "pdf/path.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "core/geometry/arc_centre.hpp"
#include "core/model/matrix_math.hpp"
#include "core/model/path_points.hpp"
#include "pdf/pdf_units.hpp"

namespace tavro::pdf {
namespace {

// End points this close, or radii this small, give an arc no pieces.
constexpr double kArcDegenerate = 1e-6;
// Colours at or below this opacity are not painted.
constexpr float kInvisibleAlpha = 0.001f;
// The thinnest line drawn, in millimetres, so hairlines stay visible in print.
constexpr float kMinLineWidthMm = 0.15f;
constexpr double kTwoThirds = 0.6666666666666666;

struct Rgb {
  double r = 0, g = 0, b = 0;
};

double channel(float value) { return std::clamp(static_cast<double>(value), 0.0, 1.0); }
Rgb rgb_of(const Color& c) { return {channel(c.r), channel(c.g), channel(c.b)}; }

// The fill colour and its opacity, or nothing when the paint draws nothing.
struct FillColour {
  Rgb rgb;
  float alpha = 1;
};

std::optional<FillColour> fill_colour(const Paint& paint) {
  if (const auto* solid = std::get_if<SolidPaint>(&paint)) {
    // Written as a negation so that a NaN opacity also counts as invisible.
    if (!(solid->color.a > kInvisibleAlpha)) return std::nullopt;
    return FillColour{rgb_of(solid->color), std::min(solid->color.a, 1.0f)};
  }
  // Gradients are approximated by the mean colour of their stops.
  const std::vector<GradientStop>* stops = nullptr;
  if (const auto* linear = get_if_unboxed<LinearGradient>(&paint)) stops = &linear->stops;
  if (const auto* radial = get_if_unboxed<RadialGradient>(&paint)) stops = &radial->stops;
  // A paint that is neither solid nor a gradient fills nothing.
  if (!stops) return std::nullopt;
  Rgb mean;
  // Channels are summed as they come and clamped only after averaging: a red and a blue stop give
  // (0.5, 0, 0.5).
  for (const GradientStop& stop : *stops) {
    mean.r += stop.color.r;
    mean.g += stop.color.g;
    mean.b += stop.color.b;
  }
  // A gradient without stops skips the division and stays black.
  if (!stops->empty()) {
    const double n = static_cast<double>(stops->size());
    mean = {channel(float(mean.r / n)), channel(float(mean.g / n)), channel(float(mean.b / n))};
  }
  return FillColour{mean, 1};
}

// A hairline (width 0) stays one, which every device draws as its thinnest line. Any other line keeps
// its own width, raised to the minimum when thinner: a line of one unit is as wide as it asks, not
// drawn thinner than one of a unit and a half.
double line_width_points(double width, double stroke_scale) {
  if (width == 0) return 0;
  // A negative or NaN width fails the test below and keeps this minimum.
  float mm = kMinLineWidthMm;
  // 96 units make an inch. A width of 2 at scale 1 is about 0.529 mm, or 1.5 points; a width of
  // 0.5 is about 0.132 mm and is raised to 0.15 mm, about 0.425 points.
  if (width > 0) mm = static_cast<float>(std::abs(width * stroke_scale) * 25.4 / 96);
  // Negated so that a NaN product ends at the minimum too.
  if (!(mm >= kMinLineWidthMm)) mm = kMinLineWidthMm;
  return mm * 72.0 / 25.4;
}

Point apply_to(const Matrix& m, double x, double y) { return apply(m, x, y); }

// Collects commands into runs, one for each connected outline. run_ is the outline being built and
// is empty when none has begun; current_ is the pen position and start_ the point a close returns
// to.
class RunBuilder {
 public:
  std::vector<PointRun> finish() {
    finish_run(false);
    return std::move(runs_);
  }

  void move(Point p) {
    // A move ends the previous outline without closing it.
    finish_run(false);
    run_.points.push_back({p, false});
    current_ = start_ = p;
  }
  void line(Point p) {
    begin();
    run_.points.push_back({p, false});
    current_ = p;
  }
  void cubic(Point c1, Point c2, Point p) {
    begin();
    // A curve is stored as four points flagged true, true, false, false: its start, first control,
    // second control and end. The start is already in the run, so its flag is raised afterwards; a
    // line following the curve finds the end unflagged.
    run_.points.back().handle = true;
    run_.points.push_back({c1, true});
    run_.points.push_back({c2, false});
    run_.points.push_back({p, false});
    current_ = p;
  }
  void quad(Point q, Point p) {
    // Raises the quadratic to an equal cubic by moving each control point two thirds of the way
    // from its end towards q. From (0, 0) through q = (3, 3) to (6, 0), the controls are (2, 2)
    // and (4, 2).
    const Point c1{current_.x + (q.x - current_.x) * kTwoThirds, current_.y + (q.y - current_.y) * kTwoThirds};
    const Point c2{p.x + (q.x - p.x) * kTwoThirds, p.y + (q.y - p.y) * kTwoThirds};
    cubic(c1, c2, p);
  }
  void arc(const ArcTo& a) {
    begin();
    const Point end{a.x, a.y};
    const auto pieces = arc_to_cubics(current_, end, a.rx, a.ry, a.rotation, a.large_arc, a.sweep);
    for (const CubicPiece& piece : pieces) cubic(piece.control1, piece.control2, piece.end);
    // An arc that yields no pieces becomes a straight line, or nothing when it ends where it
    // starts.
    if (pieces.empty() && squared_distance(current_, end) > 0) run_.points.push_back({end, false});
    // Takes the requested end, so rounding in the last piece does not carry into the next command.
    current_ = end;
  }
  void close() {
    // A close with no outline begun, such as a second one in a row, adds nothing.
    if (run_.points.empty()) return;
    finish_run(true);
    // Drawing may go on without a move; begin() then opens the next run at this point.
    current_ = start_;
  }

  // Public because expand_arcs applies the same test; comparing with zero needs no square root.
  static double squared_distance(Point a, Point b) {
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
  }

 private:
  void begin() {
    // Gives a run its first point when drawing starts without a move, so cubic() has a point to
    // flag.
    if (run_.points.empty()) run_.points.push_back({current_, false});
  }
  void finish_run(bool closed) {
    if (run_.points.empty()) return;
    run_.closed = closed;
    runs_.push_back(std::move(run_));
    // Puts the moved-from run back to a known state, empty and not closed.
    run_ = {};
  }

  Point current_{}, start_{};
  PointRun run_;
  std::vector<PointRun> runs_;
};

}  // namespace

std::vector<CubicPiece> arc_to_cubics(Point start, Point end, double rx, double ry, double rotation_degrees,
                                      bool large_arc, bool sweep) {
  std::vector<CubicPiece> pieces;
  // An empty result leaves the choice to the caller, which draws a line or nothing.
  if (std::hypot(end.x - start.x, end.y - start.y) <= kArcDegenerate) return pieces;
  if (std::abs(rx) <= kArcDegenerate || std::abs(ry) <= kArcDegenerate) return pieces;
  const ArcCentre arc = arc_centre(start, ArcTo{large_arc, sweep, rx, ry, rotation_degrees, end.x, end.y});
  // Also protects the conversion to int below, which is undefined for infinity or NaN.
  if (!std::isfinite(arc.delta) || !std::isfinite(arc.theta1)) return pieces;
  // Each piece spans a quarter turn at most, which keeps the cubic close to the ellipse: an arc of
  // 200 degrees gets 3 pieces. The lower bound of 1 avoids dividing by zero for an arc of no
  // angle.
  const int n = std::max(1, static_cast<int>(std::ceil(std::abs(arc.delta) / (std::numbers::pi / 2))));
  const double delta = arc.delta / n;
  // The handle length on the unit circle, about 0.5523 for a quarter turn. It takes the sign of
  // delta, so handles point the right way for either sweep.
  const double k = 4.0 / 3.0 * std::tan(delta / 4);
  // A point given on the unit circle, scaled, rotated and moved onto the ellipse.
  const auto place = [&](double ux, double uy) {
    const double ex = arc.rx * ux, ey = arc.ry * uy;
    return Point{arc.centre.x + arc.cos_phi * ex - arc.sin_phi * ey,
                 arc.centre.y + arc.sin_phi * ex + arc.cos_phi * ey};
  };
  pieces.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double alpha = arc.theta1 + i * delta, beta = alpha + delta;
    const double ca = std::cos(alpha), sa = std::sin(alpha), cb = std::cos(beta), sb = std::sin(beta);
    // Each control lies on the tangent at its end of the piece, forward from the start and
    // backward from the end. A quarter turn from angle 0 has controls (1, 0.5523) and (0.5523, 1)
    // and ends at (0, 1).
    pieces.push_back({place(ca - k * sa, sa + k * ca), place(cb + k * sb, sb - k * cb), place(cb, sb)});
  }
  return pieces;
}

std::vector<PointRun> path_to_point_runs(const std::vector<PathCommand>& commands) {
  RunBuilder runs;
  for (const PathCommand& command : commands) {
    std::visit(
        [&](const auto& c) {
          using C = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<C, MoveTo>) runs.move({c.x, c.y});
          else if constexpr (std::is_same_v<C, LineTo>) runs.line({c.x, c.y});
          else if constexpr (std::is_same_v<C, QuadTo>) runs.quad({c.x1, c.y1}, {c.x, c.y});
          else if constexpr (std::is_same_v<C, CubicTo>) runs.cubic({c.x1, c.y1}, {c.x2, c.y2}, {c.x, c.y});
          else if constexpr (std::is_same_v<C, ArcTo>) runs.arc(c);
          else runs.close();
        },
        command);
  }
  return runs.finish();
}

std::vector<PathCommand> points_to_commands(const std::vector<Point>& points, bool closed, const Matrix& m) {
  std::vector<PathCommand> commands;
  if (points.empty()) return commands;
  // One extra place is for the closing command.
  commands.reserve(points.size() + 1);
  const Point first = apply_to(m, points[0].x, points[0].y);
  commands.push_back(MoveTo{first.x, first.y});
  for (std::size_t i = 1; i < points.size(); ++i) {
    const Point p = apply_to(m, points[i].x, points[i].y);
    commands.push_back(LineTo{p.x, p.y});
  }
  if (closed) commands.push_back(ClosePath{});
  return commands;
}

std::vector<PathCommand> transform_commands(std::vector<PathCommand> commands, const Matrix& m) {
  if (is_identity(m)) return commands;
  // Callers expand arcs first; only an arc's end can be carried over.
  map_path_points(commands, [&](double& x, double& y) {
    // Both coordinates are computed before either reference is written, because each result
    // depends on the old x and y.
    const Point p = apply_to(m, x, y);
    x = p.x;
    y = p.y;
  });
  return commands;
}

// Replaces arcs by cubics and copies other commands unchanged. The pen position is tracked
// throughout because an arc stores only its end and takes its start from the command before it.
std::vector<PathCommand> expand_arcs(const std::vector<PathCommand>& commands) {
  std::vector<PathCommand> out;
  out.reserve(commands.size());
  Point current{}, start{};
  for (const PathCommand& command : commands) {
    if (const auto* move = std::get_if<MoveTo>(&command)) {
      current = start = {move->x, move->y};
      out.push_back(command);
    } else if (const auto* line = std::get_if<LineTo>(&command)) {
      current = {line->x, line->y};
      out.push_back(command);
    } else if (const auto* quad = std::get_if<QuadTo>(&command)) {
      current = {quad->x, quad->y};
      out.push_back(command);
    } else if (const auto* cubic = std::get_if<CubicTo>(&command)) {
      current = {cubic->x, cubic->y};
      out.push_back(command);
    } else if (const auto* arc = std::get_if<ArcTo>(&command)) {
      const Point end{arc->x, arc->y};
      const auto pieces = arc_to_cubics(current, end, arc->rx, arc->ry, arc->rotation, arc->large_arc, arc->sweep);
      for (const CubicPiece& p : pieces)
        out.push_back(CubicTo{p.control1.x, p.control1.y, p.control2.x, p.control2.y, p.end.x, p.end.y});
      // The same rule as in RunBuilder::arc, so expanding early or late gives the same outline.
      if (pieces.empty() && RunBuilder::squared_distance(current, end) > 0) out.push_back(LineTo{end.x, end.y});
      current = end;
    } else {
      // What remains is a close, which takes the pen back to the last move; an arc after it starts
      // there.
      current = start;
      out.push_back(command);
    }
  }
  return out;
}

std::vector<PointRun> runs_in_points(const std::vector<PathCommand>& commands, double page_height) {
  std::vector<PointRun> runs = path_to_point_runs(commands);
  for (PointRun& run : runs) {
    // Control points are mapped like the others, which is exact for a cubic under scaling and
    // flipping. The handle flags stay as they are.
    for (RunPoint& p : run.points) p.point = {x_to_points(p.point.x), y_to_points(p.point.y, page_height)};
  }
  // append_runs reads the first point of each run unchecked, so none may be empty.
  std::erase_if(runs, [](const PointRun& run) { return run.points.empty(); });
  return runs;
}

void append_runs(PageLayer& layer, const std::vector<PointRun>& runs, bool close_runs) {
  for (const PointRun& run : runs) {
    const std::vector<RunPoint>& points = run.points;
    layer.op({points[0].point.x, points[0].point.y}, "m");
    std::size_t i = 1;
    while (i < points.size()) {
      // Two flagged neighbours mark a curve, with i at the first control. For a start, two
      // controls, an end and then a line, the curve uses points 1 to 3, and i = 4 finds the end
      // unflagged and writes a line.
      if (points[i - 1].handle && points[i].handle && i + 2 < points.size()) {
        const Point& c1 = points[i].point;
        const Point& c2 = points[i + 1].point;
        const Point& end = points[i + 2].point;
        layer.op({c1.x, c1.y, c2.x, c2.y, end.x, end.y}, "c");
        i += 3;
      } else {
        layer.op({points[i].point.x, points[i].point.y}, "l");
        ++i;
      }
    }
    // Callers that pass false close through the operator that follows, or need no closing.
    if (close_runs && run.closed) layer.op("h");
  }
}

void write_pdf_path(PageLayer& layer, const std::vector<PathCommand>& commands, const StrokeStyle& stroke,
                    const Paint& fill, double page_height, double stroke_scale, FillRule fill_rule) {
  const bool stroked = stroke.color.a > kInvisibleAlpha;
  const std::optional<FillColour> fill_rgb = fill_colour(fill);
  // Leaves before anything is written, so an invisible path adds no operators.
  if (!stroked && !fill_rgb) return;
  const std::vector<PointRun> runs = runs_in_points(commands, page_height);
  if (runs.empty()) return;

  // Keeps the colours, width and opacities set below from reaching later drawing.
  layer.op("q");
  const float stroke_alpha = stroked ? std::min(stroke.color.a, 1.0f) : 1.0f;
  const float fill_alpha = fill_rgb ? fill_rgb->alpha : 1.0f;
  // A missing stroke or fill counts as opaque here, so opacities are set only when a painted part
  // is translucent.
  if (stroke_alpha < 1 || fill_alpha < 1) layer.set_alphas(fill_alpha, stroke_alpha);
  if (stroked) {
    const Rgb c = rgb_of(stroke.color);
    layer.op({c.r, c.g, c.b}, "RG");
    layer.op({line_width_points(stroke.width, stroke_scale)}, "w");
  }
  if (fill_rgb) layer.op({fill_rgb->rgb.r, fill_rgb->rgb.g, fill_rgb->rgb.b}, "rg");
  // A single outline that is only stroked is closed by its painting operator: "s" closes and
  // strokes, "S" leaves it open.
  if (stroked && !fill_rgb && runs.size() == 1) {
    append_runs(layer, runs, false);
    layer.op(runs[0].closed ? "s" : "S");
  } else {
    // Each closed run is closed on its own, so that no run but the last is left open or closed wrongly.
    append_runs(layer, runs, true);
    const bool even_odd = fill_rule == FillRule::EvenOdd;
    // "B" fills and then strokes, "f" only fills, and the star selects the even-odd rule: a
    // filled, unstroked path with that rule gets "f*".
    layer.op(!fill_rgb ? "S" : stroked ? (even_odd ? "B*" : "B") : (even_odd ? "f*" : "f"));
  }
  layer.op("Q");
}

}  // namespace tavro::pdf
