#include "core/geometry/page_geometry.hpp"

#include <cmath>
#include <numbers>
#include <unordered_map>

#include "core/geometry/data_url.hpp"
#include "core/geometry/geom_box.hpp"
#include "core/geometry/path_flattening.hpp"
#include "core/geometry/segment_count.hpp"
#include "core/geometry/shape_simplify.hpp"
#include "core/model/color_css.hpp"
#include "core/model/matrix_math.hpp"
#include "core/model/page_walk.hpp"
#include "core/support/byte_view.hpp"
#include "core/support/fnv1a.hpp"
#include "core/support/hex_text.hpp"

namespace tavro {
namespace {

// "vfont-" and the 32-bit FNV-1a hash of the name's bytes in eight lower-case hexadecimal digits.
std::string font_family_of(const std::string& name) { return "vfont-" + hex_number(fnv1a_32(bytes_of(name)), 8); }

bool is_font_with_data(const Resource& resource) { return resource.kind == ResourceKind::Font && !resource.data.empty(); }

// Image resources by name, each encoded the first time a record shows it.
class ImageTable {
 public:
  explicit ImageTable(const Page& page) {
    for (const Resource& resource : page.resources) {
      if (resource.kind == ResourceKind::Image && !resource.data.empty()) {
        entries_[resource.name] = Entry{&resource, nullptr};
      }
    }
  }

  std::shared_ptr<const std::string> url(const std::string& name) {
    const auto found = entries_.find(name);
    if (found == entries_.end()) return nullptr;
    Entry& entry = found->second;
    if (!entry.url) {
      entry.url = std::make_shared<const std::string>(
          data_url(entry.resource->mime, entry.resource->data.span()));
    }
    return entry.url;
  }

 private:
  struct Entry {
    const Resource* resource;
    std::shared_ptr<const std::string> url;
  };
  std::unordered_map<std::string, Entry> entries_;
};

std::optional<std::string> fill_css(const Paint& paint) {
  if (const auto* solid = std::get_if<SolidPaint>(&paint)) {
    if (solid->color.a > 0) return color_to_css(solid->color);
    return std::nullopt;
  }
  if (const auto* linear = get_if_unboxed<LinearGradient>(&paint); linear && !linear->stops.empty()) {
    return color_to_css(linear->stops.front().color);
  }
  if (const auto* radial = get_if_unboxed<RadialGradient>(&paint); radial && !radial->stops.empty()) {
    return color_to_css(radial->stops.front().color);
  }
  return std::nullopt;
}

// One contour, moved in: a braced list would copy its points.
std::vector<std::vector<Point>> one_contour(std::vector<Point> points) {
  std::vector<std::vector<Point>> contours;
  contours.push_back(std::move(points));
  return contours;
}

class GeometryDevice : public Device {
 public:
  // Shapes are thinned as they are made when tolerance_squared > 0.
  GeometryDevice(const Page& page, GeometrySink& sink, double tolerance_squared, GeomFonts fonts_as)
      : images_(page), sink_(sink), tolerance_squared_(tolerance_squared) {
    std::vector<GeomFont> fonts;
    for (const Resource& resource : page.resources) {
      if (!is_font_with_data(resource)) continue;
      std::string family = font_family_of(resource.name);
      std::string url;
      if (fonts_as == GeomFonts::Embedded) {
        url = data_url(resource.mime.empty() ? "font/ttf" : std::string_view(resource.mime), resource.data);
      }
      fonts.push_back({family, std::move(url)});
      font_families_[resource.name] = std::move(family);
    }
    sink_.fonts(std::move(fonts));
  }

  void shape(const Shape& shape, const Matrix& m) override {
    std::visit([&](const auto& p) { flatten_kind(p, shape, m); }, shape.source.base());
  }

  void text(const Text& text, const Matrix& text_matrix, const Matrix& m) override {
    if (text.text.empty()) return;
    const Matrix k = compose(m, text_matrix);
    const Point anchor = apply(k, text.x, text.y);
    GeomText record;
    record.x = anchor.x;
    record.y = anchor.y;
    record.s = text.text;
    record.fs = text.font_size * matrix_scale(k);
    record.fill = color_to_css(text.fill);
    const auto family = text.font_uri.empty() ? font_families_.end() : font_families_.find(text.font_uri);
    record.fam = family != font_families_.end() ? family->second : text.font_family;
    record.rot = std::atan2(k.b, k.a);
    emit(std::move(record));
  }

  void image(const Image& image, const Matrix& m) override {
    auto url = images_.url(image.name);
    if (!url) return;
    const Matrix& im = image.matrix;
    const Matrix placed{image.width * im.a,  image.width * im.b,
                        image.height * im.c, image.height * im.d,
                        im.a * image.x + im.c * image.y + im.e,
                        im.b * image.x + im.d * image.y + im.f};
    GeomImage record;
    record.url = std::move(url);
    record.m = compose(m, placed);
    BoxBuilder box;
    for (const auto& [u, v] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}}) {
      box.add(apply(record.m, u, v));
    }
    record.bbox = box.box();
    emit(std::move(record));
  }

  // A clip outline as drawn: flattened in page space and never thinned. An outline without points
  // still clips, to nothing. It waits for the first record inside it.
  void begin_group(const GroupEntry& group, const Matrix& m) override {
    if (!group.clip) return;
    GeomClip clip;
    clip.sp = flatten_path(*group.clip, m, matrix_scale(m));
    clip.even_odd = group.clip_rule == FillRule::EvenOdd;
    clip.bbox = polylines_box(clip.sp);
    open_clips_.push_back(std::move(clip));
  }

  // A clip around nothing is left out.
  void end_group(const GroupEntry& group) override {
    if (!group.clip) return;
    open_clips_.pop_back();
    if (written_clips_ > open_clips_.size()) {
      written_clips_ = open_clips_.size();
      sink_.record(GeomClipEnd{});
    }
  }

 private:
  void flatten_kind(const Line& line, const Shape& shape, const Matrix& m) {
    push_shape(one_contour({apply(m, line.x1, line.y1), apply(m, line.x2, line.y2)}), shape, m);
  }

  void flatten_kind(const Polyline& polyline, const Shape& shape, const Matrix& m) {
    std::vector<Point> points = transformed(polyline.points, m);
    if (polyline.closed && !points.empty()) points.push_back(points.front());
    push_shape(one_contour(std::move(points)), shape, m);
  }

  void flatten_kind(const Polygon& polygon, const Shape& shape, const Matrix& m) {
    push_shape(one_contour(transformed(polygon.points, m)), shape, m);
  }

  void flatten_kind(const Arc& arc, const Shape& shape, const Matrix& m) {
    const double radius = std::fmax(std::abs(arc.rx), std::abs(arc.ry));
    const int n = segment_count(CurveKind::Arc, radius * std::abs(arc.sweep_angle) * matrix_scale(m));
    std::vector<Point> points;
    points.reserve(n + 1);
    for (int i = 0; i <= n; ++i) {
      const double theta = arc.start_angle + double(i) / n * arc.sweep_angle;
      points.push_back(apply(m, arc.cx + arc.rx * std::cos(theta), arc.cy + arc.ry * std::sin(theta)));
    }
    push_shape(one_contour(std::move(points)), shape, m);
  }

  void flatten_kind(const Ellipse& ellipse, const Shape& shape, const Matrix& m) {
    constexpr double kTurn = 2 * std::numbers::pi;
    const double radius = std::fmax(std::abs(ellipse.rx), std::abs(ellipse.ry));
    const int n = segment_count(CurveKind::Ellipse, radius * kTurn * matrix_scale(m));
    std::vector<Point> points;
    points.reserve(n + 1);
    for (int i = 0; i <= n; ++i) {
      const double theta = kTurn * i / n;
      points.push_back(
          apply(m, ellipse.cx + ellipse.rx * std::cos(theta), ellipse.cy + ellipse.ry * std::sin(theta)));
    }
    push_shape(one_contour(std::move(points)), shape, m);
  }

  void flatten_kind(const Path& path, const Shape& shape, const Matrix& m) {
    push_shape(flatten_path(path.commands, m, matrix_scale(m)), shape, m);
  }

  template <typename Other>
  void flatten_kind(const Other&, const Shape&, const Matrix&) {}

  static std::vector<Point> transformed(const std::vector<Point>& points, const Matrix& m) {
    std::vector<Point> out;
    out.reserve(points.size() + 1);
    for (const Point& p : points) out.push_back(apply(m, p.x, p.y));
    return out;
  }

  void push_shape(std::vector<std::vector<Point>> polylines, const Shape& source, const Matrix& m) {
    bool any_point = false;
    for (const auto& polyline : polylines) any_point = any_point || !polyline.empty();
    if (!any_point) return;
    GeomShape shape;
    const StrokeStyle& stroke = source.stroke;
    if (stroke.width >= 0 && stroke.color.a > 0) {  // width 0: a hairline, drawn at the display minimum
      const double s = matrix_scale(m);
      shape.stroke = color_to_css(stroke.color);
      shape.sw = stroke.width * s;
      shape.dash.reserve(stroke.dash.size());
      for (double length : stroke.dash) shape.dash.push_back(length * s);
    }
    shape.fill = fill_css(source.fill);
    if (!shape.stroke && !shape.fill) return;
    shape.even_odd = shape.fill && source.fill_rule == FillRule::EvenOdd;
    shape.bbox = polylines_box(polylines);
    shape.sp = std::move(polylines);
    if (tolerance_squared_ > 0) simplify_shape(shape, tolerance_squared_);
    emit(std::move(shape));
  }

  // The clips around the record that are not yet written go first.
  void emit(GeomPrimitive&& record) {
    for (; written_clips_ < open_clips_.size(); ++written_clips_) sink_.record(std::move(open_clips_[written_clips_]));
    sink_.record(std::move(record));
  }

  ImageTable images_;
  std::unordered_map<std::string, std::string> font_families_;
  GeometrySink& sink_;
  double tolerance_squared_;
  // Each clip not yet ended; the first written_clips_ of them are written (and moved from).
  std::vector<GeomClip> open_clips_;
  std::size_t written_clips_ = 0;
};

// The records of the sheet in one list, thinned together afterwards on the data-parallel pool.
class GeometryList : public GeometrySink {
 public:
  GeometryList(const Page& page, PageGeometry& out) : out_(out) {
    // Most records come from the top-level list and its layers' groups: reserving for them avoids
    // moving megabytes of records.
    std::size_t records = 0;
    for (const Primitive& primitive : page.primitives) {
      const auto* run = std::get_if<Group>(&primitive);
      records += run && run->layer ? run->children.size() : 1;
    }
    out_.prims.reserve(records);
  }
  void fonts(std::vector<GeomFont> fonts) override { out_.fonts = std::move(fonts); }
  void record(GeomPrimitive&& record) override { out_.prims.push_back(std::move(record)); }

 private:
  PageGeometry& out_;
};

}  // namespace

PageGeometry page_geometry(const Page& page, double tolerance, GeomFonts fonts) {
  PageGeometry geometry;
  GeometryList list(page, geometry);
  GeometryDevice device(page, list, 0, fonts);
  walk_visible(page, WalkOptions{}, device);
  const double tolerance_squared = tolerance * tolerance;
  if (tolerance_squared > 0) simplify_shapes(geometry.prims, tolerance_squared);
  geometry.width = page.width;
  geometry.height = page.height;
  return geometry;
}

void stream_page_geometry(const Page& page, double tolerance, GeometrySink& sink, GeomFonts fonts) {
  GeometryDevice device(page, sink, tolerance * tolerance, fonts);
  walk_visible(page, WalkOptions{}, device);
}

const Resource* geometry_font(const Page& page, std::string_view family) {
  for (const Resource& resource : page.resources) {
    if (is_font_with_data(resource) && font_family_of(resource.name) == family) return &resource;
  }
  return nullptr;
}

}  // namespace tavro
