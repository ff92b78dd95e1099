/*
 * Builds the current path in user space, then turns it into page shapes and clips when a painting
 * operator arrives. Construction steps append commands and track the current point. Painting takes
 * those commands, maps them through the matrix in force at that moment into page units with y
 * pointing down, and emits a Path, or a Line for a lone stroked segment. A pending clip rule is
 * consumed by the next painting operator, even one that paints nothing. Path, subpath start and
 * current point are empty again after each painting operator.
 */
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <type_traits>
#include <variant>

#include "core/model/path_points.hpp"
#include "pdf-reader/content_stream/content_interpreter.hpp"

namespace tavro::pdf_reader {
namespace {

// std::clamp would hand a NaN back unchanged, so NaN is caught first and counts as fully opaque.
// Values outside the range are pulled in: 1.5 gives 1 and -0.2 gives 0.
float opacity(float alpha) { return std::isnan(alpha) ? 1.0f : std::clamp(alpha, 0.0f, 1.0f); }

// Looks at every coordinate, control points included, since a huge matrix or operand can overflow
// to infinity during the mapping. One bad value rejects the whole path. An empty list passes.
bool finite_commands(const std::vector<PathCommand>& commands) {
  auto finite = [](double v) { return std::isfinite(v); };
  for (const PathCommand& command : commands) {
    const bool ok = std::visit(
        [&](const auto& c) {
          using C = std::decay_t<decltype(c)>;
          // The C++ type of the command picks the branch at compile time; a ClosePath has no
          // coordinates and falls through to true.
          if constexpr (std::is_same_v<C, MoveTo> || std::is_same_v<C, LineTo>) return finite(c.x) && finite(c.y);
          if constexpr (std::is_same_v<C, CubicTo>) {
            return finite(c.x1) && finite(c.y1) && finite(c.x2) && finite(c.y2) && finite(c.x) && finite(c.y);
          }
          if constexpr (std::is_same_v<C, QuadTo>) return finite(c.x1) && finite(c.y1) && finite(c.x) && finite(c.y);
          return true;
        },
        command);
    if (!ok) return false;
  }
  return true;
}

// Adds no second ClosePath after an existing one. An empty list also gets one, so callers check
// for an empty path first.
void close_if_open(std::vector<PathCommand>& commands) {
  if (commands.empty() || !std::holds_alternative<ClosePath>(commands.back())) commands.push_back(ClosePath{});
}

// The two ends of a path that is one straight segment, m then l.
std::optional<std::pair<MoveTo, LineTo>> single_segment(const std::vector<PathCommand>& path) {
  if (path.size() != 2) return std::nullopt;
  const auto* from = std::get_if<MoveTo>(&path[0]);
  const auto* to = std::get_if<LineTo>(&path[1]);
  if (!from || !to) return std::nullopt;
  return std::pair{*from, *to};
}

// Paths up to this long are copied out of the one being built, whose buffer then serves the next.
constexpr std::size_t kCopiedPathCommands = 4096;

// The point through the matrix, y down from the page top.
Point to_page(const Matrix& m, double page_height, double x, double y) {
  return Point{m.a * x + m.c * y + m.e, page_height - (m.b * x + m.d * y + m.f)};
}

}  // namespace

// With a clip in force the shape goes through emit_primitive. Without one it is built straight
// into primitives_, so this branch has to do the counting and the layer tagging itself.
template <class Shape, class... Fields>
void ContentInterpreter::emit_shape(Fields&&... fields) {
  if (current().clip) {
    emit_primitive(Primitive(std::in_place_type<Shape>, Shape{std::forward<Fields>(fields)...}));
    return;
  }
  // Both steps come before emplace_back, which may move the list to a new buffer; the reference
  // taken below is used before anything else is added.
  ++emitted_;
  map_primitives_ahead();
  // Braces, not parentheses: clang does not build an aggregate in place from a list of its fields.
  Shape& shape =
      std::get<Shape>(primitives_.emplace_back(std::in_place_type<Shape>, Shape{std::forward<Fields>(fields)...}));
  if (layer_key_) shape.layer = *layer_key_;
}

void ContentInterpreter::move_to(double x, double y) {
  path_.push_back(MoveTo{x, y});
  subpath_start_ = current_point_ = Point{x, y};
}

void ContentInterpreter::line_to(double x, double y) {
  path_.push_back(LineTo{x, y});
  current_point_ = Point{x, y};
}

void ContentInterpreter::curve_to(Point c1, Point c2, Point end) {
  path_.push_back(CubicTo{c1.x, c1.y, c2.x, c2.y, end.x, end.y});
  current_point_ = end;
}

// The pen goes back to where the subpath began, so a segment that follows without a new move
// starts from there.
void ContentInterpreter::close_subpath() {
  path_.push_back(ClosePath{});
  current_point_ = subpath_start_;
}

// Negative widths or heights are kept as given and merely change the direction in which the
// corners run. The current point ends at the first corner, as after a close.
void ContentInterpreter::rectangle(double x, double y, double w, double h) {
  path_.insert(path_.end(), {MoveTo{x, y}, LineTo{x + w, y}, LineTo{x + w, y + h}, LineTo{x, y + h}, ClosePath{}});
  subpath_start_ = current_point_ = Point{x, y};
}

std::vector<PathCommand> ContentInterpreter::transform_path(std::vector<PathCommand> path) const {
  // Copied: the points written must not be taken for the matrix read.
  const Matrix m = state().ctm;
  const double page_height = page_height_;
  map_path_points(path, [&](double& x, double& y) {
    const Point p = to_page(m, page_height, x, y);
    x = p.x;
    y = p.y;
  });
  return path;
}

// The scale is the square root of the matrix's area factor, one average for both axes. With a
// matrix of 2 0 0 8 the determinant is 16 and the scale 4, so a width of 1.5 becomes 6 and a dash
// of 3 becomes 12.
StrokeStyle ContentInterpreter::stroke_style_from_state() const {
  const GraphicsState& gs = state();
  const double scale = std::sqrt(std::abs(gs.ctm.a * gs.ctm.d - gs.ctm.b * gs.ctm.c));
  StrokeStyle stroke;
  for (const double length : gs.dash) stroke.dash.push_back(length * scale);
  stroke.color = gs.stroke_color;
  stroke.color.a *= opacity(gs.stroke_alpha);
  // Width 0 is PDF's hairline, the thinnest line the device draws: kept as 0, which the outputs draw so.
  stroke.width = gs.line_width * scale;
  stroke.line_cap = gs.line_cap;
  stroke.line_join = gs.line_join;
  return stroke;
}

// The style is worked out on first use and then reused, so stroke_style_ must be reset whenever
// the matrix or a stroke setting changes; otherwise later strokes keep the old look.
const StrokeStyle& ContentInterpreter::stroke_style() {
  if (!stroke_style_) stroke_style_ = stroke_style_from_state();
  return *stroke_style_;
}

Point ContentInterpreter::page_point(double x, double y) const { return to_page(state().ctm, page_height_, x, y); }

std::vector<PathCommand> ContentInterpreter::take_page_path() {
  // Moving the buffer out leaves path_ empty and without its capacity, while the copying branch
  // below keeps that capacity for the next path.
  if (path_.size() > kCopiedPathCommands) return transform_path(std::exchange(path_, {}));  // not held twice
  std::vector<PathCommand> commands;
  commands.reserve(path_.size() + 1);  // room to close it
  commands.assign(path_.begin(), path_.end());
  path_.clear();
  return transform_path(std::move(commands));
}

// A lone stroked segment is drawn as the outputs draw m-l paths, without a list of commands.
bool ContentInterpreter::stroke_as_line() {
  // False means the path has another form and must be painted as a Path. True means it has been
  // dealt with, even when an end is not finite and nothing was emitted. The path itself is left
  // for the caller to clear.
  const auto segment = single_segment(path_);
  if (!segment) return false;
  const Point from = page_point(segment->first.x, segment->first.y);
  const Point to = page_point(segment->second.x, segment->second.y);
  if (std::isfinite(from.x) && std::isfinite(from.y) && std::isfinite(to.x) && std::isfinite(to.y)) {
    emit_shape<Line>(stroke_style(), from.x, from.y, to.x, to.y);
  }
  return true;
}

void ContentInterpreter::paint_path(bool fill, bool stroke, bool close, FillRule rule) {
  const std::optional<FillRule> clip_rule = pending_clip_;
  pending_clip_.reset();
  // A fill, a close or a clip needs the command list, so the shortcut is tried only for a plain
  // stroke.
  const bool drawn_as_line = stroke && !fill && !close && !clip_rule && stroke_as_line();
  if (!drawn_as_line && !path_.empty() && (fill || stroke || clip_rule)) {
    std::vector<PathCommand> commands = take_page_path();
    if (close) close_if_open(commands);
    if (clip_rule) {
      // The clip gets its own copy of the commands, because the same list may still be painted
      // below. Closing the copy leaves the painted outline as open as it was.
      ClipPath clip{commands, *clip_rule, form_clip_};
      close_if_open(clip.commands);
      current().clip = std::make_shared<const ClipPath>(std::move(clip));
    }
    if ((fill || stroke) && finite_commands(commands)) {
      Path primitive;
      primitive.commands = std::move(commands);
      // A path that is not stroked carries a fully transparent style of width 0.
      primitive.stroke = stroke ? stroke_style() : StrokeStyle{{}, {0, 0, 0, 0}, 0, LineCap::Flat, LineJoin::Miter};
      if (fill) {
        Color color = state().fill_color;
        color.a *= opacity(state().fill_alpha);
        primitive.fill = SolidPaint{color};
        primitive.fill_rule = rule;
      }
      emit_shape<Path>(std::move(primitive));
    }
  }
  path_.clear();
  subpath_start_.reset();
  current_point_.reset();
}

}  // namespace tavro::pdf_reader
