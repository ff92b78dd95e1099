/*
 * Turns page primitives into geometry records in page space: curves and paths become point lists,
 * paints become CSS text, fonts and images become data URLs. RecordMaker is built once from a
 * page, and its methods then make one record per item, or report that the item shows nothing.
 * LineMaker and shape_of_line are a shorter way for runs of plain lines, which share one style and
 * differ only in their ends and box. The page must outlive the RecordMaker, whose image entries
 * point at its resources.
 */
#include "core/geometry/geometry_records.hpp"

#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>
#include <utility>

#include "core/geometry/data_url.hpp"
#include "core/geometry/geom_box.hpp"
#include "core/geometry/path_flattening.hpp"
#include "core/geometry/segment_count.hpp"
#include "core/geometry/shape_simplify.hpp"
#include "core/model/color_css.hpp"
#include "core/model/matrix_math.hpp"
#include "core/support/byte_view.hpp"
#include "core/support/fnv1a.hpp"
#include "core/support/generic_font_family.hpp"
#include "core/support/hex_text.hpp"

namespace tavro {
namespace {

// The CSS of a colour; records one after another mostly share their colours, so each thread keeps the
// last one's text for the next.
const std::string& css_of(const Color& color) {
  // The result refers to this thread's single slot, so it must be used before the next call with
  // another colour replaces it.
  thread_local std::optional<std::pair<Color, std::string>> last;
  if (!last || !(last->first == color)) last.emplace(color, color_to_css(color));
  return last->second;
}

// A gradient is reduced to its first stop's colour, whatever that stop's alpha; a solid colour of
// alpha 0 or a gradient without stops gives no fill.
std::optional<std::string> fill_css(const Paint& paint) {
  if (const auto* solid = std::get_if<SolidPaint>(&paint)) {
    if (solid->color.a > 0) return css_of(solid->color);
    return std::nullopt;
  }
  if (const auto* linear = get_if_unboxed<LinearGradient>(&paint); linear && !linear->stops.empty()) {
    return css_of(linear->stops.front().color);
  }
  if (const auto* radial = get_if_unboxed<RadialGradient>(&paint); radial && !radial->stops.empty()) {
    return css_of(radial->stops.front().color);
  }
  return std::nullopt;
}

// Width 0 is a hairline, drawn at the display minimum.
bool is_stroked(const StrokeStyle& stroke) { return stroke.width >= 0 && stroke.color.a > 0; }

// Width and dashes take the same scale: width 2 with dashes 3 and 1 at scale 2 gives sw 4 and dash
// 6, 2.
void stroke_into(GeomShape& shape, const StrokeStyle& stroke, double scale) {
  shape.stroke = css_of(stroke.color);
  shape.sw = stroke.width * scale;
  shape.dash.clear();
  for (double length : stroke.dash) shape.dash.push_back(length * scale);
}

// Equal to the bit: a zero's sign and a number that is not one count.
template <typename T>
bool same_bits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}
bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  // Empty vectors skip memcmp, as their data() may be null.
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// The contour the points are written into, the shape's only one; its room is kept from before.
std::vector<Point>& only_contour(std::vector<std::vector<Point>>& contours, std::size_t size) {
  contours.resize(1);
  std::vector<Point>& points = contours.front();
  points.clear();
  points.reserve(size);
  return points;
}

void transform_into(std::vector<Point>& out, const std::vector<Point>& points, const Matrix& m) {
  for (const Point& p : points) out.push_back(apply(m, p.x, p.y));
}

void contours_of(std::vector<std::vector<Point>>& contours, const Line& line, const Matrix& m) {
  std::vector<Point>& points = only_contour(contours, 2);
  points.push_back(apply(m, line.x1, line.y1));
  points.push_back(apply(m, line.x2, line.y2));
}

void contours_of(std::vector<std::vector<Point>>& contours, const Polyline& polyline, const Matrix& m) {
  std::vector<Point>& points = only_contour(contours, polyline.points.size() + 1);
  transform_into(points, polyline.points, m);
  // Repeating the transformed start makes the ends equal to the bit; a closed polyline of 3 points
  // gives 4.
  if (polyline.closed && !points.empty()) points.push_back(points.front());
}

void contours_of(std::vector<std::vector<Point>>& contours, const Polygon& polygon, const Matrix& m) {
  transform_into(only_contour(contours, polygon.points.size() + 1), polygon.points, m);
}

void contours_of(std::vector<std::vector<Point>>& contours, const Arc& arc, const Matrix& m) {
  // The larger radius times the swept angle is an upper bound of the arc's length: rx 10, ry 5,
  // sweep -2 and scale 3 give 10 * 2 * 3 = 60.
  const double radius = std::fmax(std::abs(arc.rx), std::abs(arc.ry));
  const int n = segment_count(CurveKind::Arc, radius * std::abs(arc.sweep_angle) * matrix_scale(m));
  std::vector<Point>& points = only_contour(contours, n + 1);
  for (int i = 0; i <= n; ++i) {
    // n must be at least 1, or this would be 0 / 0; n segments take n + 1 points.
    const double theta = arc.start_angle + double(i) / n * arc.sweep_angle;
    points.push_back(apply(m, arc.cx + arc.rx * std::cos(theta), arc.cy + arc.ry * std::sin(theta)));
  }
}

void contours_of(std::vector<std::vector<Point>>& contours, const Ellipse& ellipse, const Matrix& m) {
  constexpr double kTurn = 2 * std::numbers::pi;
  const double radius = std::fmax(std::abs(ellipse.rx), std::abs(ellipse.ry));
  const int n = segment_count(CurveKind::Ellipse, radius * kTurn * matrix_scale(m));
  std::vector<Point>& points = only_contour(contours, n + 1);
  for (int i = 0; i <= n; ++i) {
    // At i = n the angle is a full turn, so the last point meets the first up to rounding.
    const double theta = kTurn * i / n;
    points.push_back(apply(m, ellipse.cx + ellipse.rx * std::cos(theta), ellipse.cy + ellipse.ry * std::sin(theta)));
  }
}

void contours_of(std::vector<std::vector<Point>>& contours, const Path& path, const Matrix& m) {
  flatten_path(contours, path.commands, m, matrix_scale(m));
}

// Takes the types that have no overload above; without contours RecordMaker::shape returns false.
template <typename Other>
void contours_of(std::vector<std::vector<Point>>& contours, const Other&, const Matrix&) {
  contours.clear();
}

bool same_stroke(const StrokeStyle& a, const StrokeStyle& b) {
  return same_bits(a.color, b.color) && same_bits(a.width, b.width) && same_bits(a.dash, b.dash);
}

}  // namespace

LineMaker::Run LineMaker::run(std::span<const Primitive> lines, double scale) {
  const StrokeStyle& first = std::get_if<Line>(&lines.front())->stroke;
  // Before the first remake stroke_ and scale_ hold defaults that a real stroke could equal, hence
  // made_.
  if (!made_ || !same_bits(scale, scale_) || !same_stroke(first, stroke_)) remake(first, scale);
  // The first line matches stroke_ by now, so counting starts after it. Strokes A, A, B give 2,
  // and a call with the rest starts at B.
  std::size_t count = 1;
  while (count < lines.size() && same_stroke(std::get_if<Line>(&lines[count])->stroke, stroke_)) ++count;
  if (!shows_) return {count, nullptr, false};
  // False for the first run handed out after a remake, true for later ones until the next remake.
  const bool same_style = given_;
  given_ = true;
  return {count, &style_, same_style};
}

void LineMaker::remake(const StrokeStyle& stroke, double scale) {
  made_ = true;
  given_ = false;
  stroke_.color = stroke.color;
  stroke_.width = stroke.width;
  stroke_.dash = stroke.dash;
  scale_ = scale;
  shows_ = is_stroked(stroke);
  // For a stroke that shows nothing style_ keeps its old paint, which run hides by returning null.
  if (shows_) stroke_into(style_, stroke, scale);
}

void shape_of_line(GeomShape& shape, const GeomShape& style, const LineEnds& line) {
  std::vector<Point>& points = only_contour(shape.sp, 2);
  points.push_back(line.from);
  points.push_back(line.to);
  shape.stroke = style.stroke;
  shape.sw = style.sw;
  shape.dash = style.dash;
  // A line has no fill, but the reused shape may still hold one from another record.
  shape.fill.reset();
  shape.even_odd = false;
  shape.bbox = line.box;
}

std::string font_family_of(const std::string& name) { return "vfont-" + hex_number(fnv1a_32(bytes_of(name)), 8); }

bool is_font_with_data(const Resource& resource) { return resource.kind == ResourceKind::Font && !resource.data.empty(); }

ImageTable::ImageTable(const Page& page) {
  // A later resource of the same name takes the place of an earlier one.
  for (const Resource& resource : page.resources) {
    // operator[] builds the entry in place, since a once_flag cannot be copied or moved. The map
    // does not change after this, so url can search it without a lock.
    if (resource.kind == ResourceKind::Image && !resource.data.empty()) entries_[resource.name].resource = &resource;
  }
}

std::shared_ptr<const std::string> ImageTable::url(const std::string& name) {
  const auto found = entries_.find(name);
  if (found == entries_.end()) return nullptr;
  Entry& entry = found->second;
  // Threads asking for the same image wait for the first to encode it, then share its string. If
  // encoding throws, the next call tries again.
  std::call_once(entry.encoded, [&] {
    entry.url = std::make_shared<const std::string>(data_url(entry.resource->mime, entry.resource->data.span()));
  });
  return entry.url;
}

RecordMaker::RecordMaker(const Page& page, GeomFonts fonts_as, double tolerance_squared)
    : images_(page), tolerance_squared_(tolerance_squared) {
  for (const Resource& resource : page.resources) {
    if (!is_font_with_data(resource)) continue;
    std::string family = font_family_of(resource.name);
    std::string url;
    // Otherwise the font is still listed, with an empty url, and texts still find its family.
    if (fonts_as == GeomFonts::Embedded) {
      url = data_url(resource.mime.empty() ? "font/ttf" : std::string_view(resource.mime), resource.data);
    }
    fonts_.push_back({family, std::move(url)});
    font_families_[resource.name] = std::move(family);
  }
}

bool RecordMaker::shape(GeomShape& shape, const Primitive& source, const StrokeStyle& stroke, const Paint& fill,
                        FillRule fill_rule, const Matrix& m) const {
  std::visit([&](const auto& p) { contours_of(shape.sp, p, m); }, source.base());
  bool any_point = false;
  for (const auto& polyline : shape.sp) any_point = any_point || !polyline.empty();
  // After a false return shape may mix new contours with an earlier record's paint, so it must not
  // be used.
  if (!any_point) return false;
  shape.fill = fill_css(fill);
  const bool stroked = is_stroked(stroke);
  if (!stroked && !shape.fill) return false;
  if (stroked) {
    stroke_into(shape, stroke, matrix_scale(m));
  } else {
    shape.stroke.reset();
    shape.sw = 0;
    shape.dash.clear();
  }
  // The rule matters only to a fill, so a shape that is only stroked drops it.
  shape.even_odd = shape.fill && fill_rule == FillRule::EvenOdd;
  // Measured on the full outline, before simplify_shape thins the points.
  shape.bbox = polylines_box(shape.sp);
  if (tolerance_squared_ > 0) simplify_shape(shape, tolerance_squared_);
  return true;
}

std::optional<GeomPrimitive> RecordMaker::text(const Text& text, const Matrix& text_matrix, const Matrix& m) const {
  if (text.text.empty()) return std::nullopt;
  // Text coordinates go through text_matrix first, then m.
  const Matrix k = compose(m, text_matrix);
  const Point anchor = apply(k, text.x, text.y);
  GeomText record;
  record.x = anchor.x;
  record.y = anchor.y;
  record.s = text.text;
  record.fs = text.font_size * matrix_scale(k);
  record.fill = css_of(text.fill);
  // end() stands for both no font_uri and one without an embedded font; either falls back to the
  // style of font_family.
  const auto family = text.font_uri.empty() ? font_families_.end() : font_families_.find(text.font_uri);
  record.fam = family != font_families_.end() ? family->second : font_family_style(text.font_family).css;
  // The angle of the transformed x axis in radians: k.a = 0 and k.b = 1 give pi / 2.
  record.rot = std::atan2(k.b, k.a);
  return record;
}

std::optional<GeomPrimitive> RecordMaker::image(const Image& image, const Matrix& m) {
  auto url = images_.url(image.name);
  if (!url) return std::nullopt;
  const Matrix& im = image.matrix;
  // Maps the unit square onto the image's rectangle, then through im. With im the identity, x 10,
  // y 20, width 200 and height 100, (0, 0) goes to (10, 20) and (1, 1) to (210, 120).
  const Matrix placed{image.width * im.a,  image.width * im.b,
                      image.height * im.c, image.height * im.d,
                      im.a * image.x + im.c * image.y + im.e,
                      im.b * image.x + im.d * image.y + im.f};
  GeomImage record;
  record.url = std::move(url);
  record.m = compose(m, placed);
  BoxBuilder box;
  // All four corners count, as a rotation or skew can put an extreme at any of them.
  for (const auto& [u, v] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}}) {
    box.add(apply(record.m, u, v));
  }
  record.bbox = box.box();
  return record;
}

// Has no empty result, unlike the other makers: an outline without points still gives a record,
// its box all zeros.
GeomClip RecordMaker::clip(const std::vector<PathCommand>& outline, FillRule rule, const Matrix& m) {
  GeomClip clip;
  flatten_path(clip.sp, outline, m, matrix_scale(m));
  clip.even_odd = rule == FillRule::EvenOdd;
  clip.bbox = polylines_box(clip.sp);
  return clip;
}

}  // namespace tavro
