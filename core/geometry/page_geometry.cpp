#include "core/geometry/page_geometry.hpp"

#include <cmath>
#include <numbers>
#include <set>
#include <unordered_map>

#include "core/geometry/data_url.hpp"
#include "core/geometry/geom_box.hpp"
#include "core/geometry/layer_visibility.hpp"
#include "core/geometry/matrix_math.hpp"
#include "core/geometry/path_flattening.hpp"
#include "core/geometry/segment_count.hpp"
#include "core/geometry/shape_simplify.hpp"
#include "core/model/color_css.hpp"
#include "core/support/byte_view.hpp"
#include "core/support/fnv1a.hpp"
#include "core/support/hex_text.hpp"

namespace tavro {
namespace {

// "vfont-" and the 32-bit FNV-1a hash of the name's bytes in eight lower-case hexadecimal digits.
std::string font_family_of(const std::string& name) { return "vfont-" + hex_number(fnv1a_32(bytes_of(name)), 8); }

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
  if (const auto* linear = std::get_if<LinearGradient>(&paint); linear && !linear->stops.empty()) {
    return color_to_css(linear->stops.front().color);
  }
  if (const auto* radial = std::get_if<RadialGradient>(&paint); radial && !radial->stops.empty()) {
    return color_to_css(radial->stops.front().color);
  }
  return std::nullopt;
}

class PageFlattener {
 public:
  PageFlattener(const Page& page, PageGeometry& out)
      : page_(page), images_(page), hidden_(hidden_layer_names(page)), out_(out) {
    for (const Resource& resource : page.resources) {
      if (resource.kind != ResourceKind::Font || resource.data.empty()) continue;
      std::string family = font_family_of(resource.name);
      const std::string_view mime = resource.mime.empty() ? "font/ttf" : std::string_view(resource.mime);
      out_.fonts.push_back({family, data_url(mime, resource.data)});
      font_families_[resource.name] = std::move(family);
    }
  }

  void flatten_page() {
    // At most one record per drawable primitive: reserving once avoids moving megabytes of records.
    std::size_t records = leaf_count(page_.primitives);
    for (const Layer& layer : page_.layers) {
      if (layer.visible) records += leaf_count(layer.primitives);
    }
    out_.prims.reserve(records);
    const Matrix identity;
    for (const Primitive& primitive : page_.primitives) flatten(primitive, identity);
    for (const Layer& layer : page_.layers) {
      if (!layer.visible) continue;
      for (const Primitive& primitive : layer.primitives) flatten(primitive, identity);
    }
  }

 private:
  void flatten(const Primitive& primitive, const Matrix& m) {
    std::visit([&](const auto& p) { flatten_kind(p, m); }, primitive.base());
  }

  void flatten_kind(const Line& line, const Matrix& m) {
    push_shape({{apply(m, line.x1, line.y1), apply(m, line.x2, line.y2)}}, line.stroke, NoPaint{}, m);
  }

  void flatten_kind(const Polyline& polyline, const Matrix& m) {
    std::vector<Point> points = transformed(polyline.points, m);
    if (polyline.closed && !points.empty()) points.push_back(points.front());
    push_shape({std::move(points)}, polyline.stroke, NoPaint{}, m);
  }

  void flatten_kind(const Polygon& polygon, const Matrix& m) {
    push_shape({transformed(polygon.points, m)}, polygon.stroke, polygon.fill, m);
  }

  void flatten_kind(const Arc& arc, const Matrix& m) {
    const double radius = std::fmax(std::abs(arc.rx), std::abs(arc.ry));
    const int n = segment_count(CurveKind::Arc, radius * std::abs(arc.sweep_angle) * matrix_scale(m));
    std::vector<Point> points;
    points.reserve(n + 1);
    for (int i = 0; i <= n; ++i) {
      const double theta = arc.start_angle + double(i) / n * arc.sweep_angle;
      points.push_back(apply(m, arc.cx + arc.rx * std::cos(theta), arc.cy + arc.ry * std::sin(theta)));
    }
    push_shape({std::move(points)}, arc.stroke, NoPaint{}, m);
  }

  void flatten_kind(const Ellipse& ellipse, const Matrix& m) {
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
    push_shape({std::move(points)}, ellipse.stroke, ellipse.fill, m);
  }

  void flatten_kind(const Path& path, const Matrix& m) {
    if (is_hidden_layer(path.layer, page_.layer_refs, hidden_)) return;
    push_shape(flatten_path(path.commands, m, matrix_scale(m)), path.stroke,
               path.fill_gradient ? *path.fill_gradient : path.fill, m, path.fill_rule);
  }

  void flatten_kind(const Text& text, const Matrix& m) {
    if (text.text.empty() || is_hidden_layer(text.layer, page_.layer_refs, hidden_)) return;
    const Matrix k = compose(m, text.matrix);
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
    out_.prims.push_back(std::move(record));
  }

  void flatten_kind(const Image& image, const Matrix& m) {
    if (is_hidden_layer(image.layer, page_.layer_refs, hidden_)) return;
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
    out_.prims.push_back(std::move(record));
  }

  void flatten_kind(const ClipGroup& group, const Matrix& m) { flatten_children(group.children, m, group.matrix); }
  void flatten_kind(const Group& group, const Matrix& m) { flatten_children(group.children, m, group.matrix); }

  void flatten_children(const std::vector<Primitive>& children, const Matrix& m, const Matrix& own) {
    const Matrix inner = compose(m, own);
    for (const Primitive& child : children) flatten(child, inner);
  }

  static std::size_t leaf_count(const std::vector<Primitive>& primitives) {
    std::size_t count = 0;
    for (const Primitive& primitive : primitives) {
      if (const auto* clip = std::get_if<ClipGroup>(&primitive)) count += leaf_count(clip->children);
      else if (const auto* group = std::get_if<Group>(&primitive)) count += leaf_count(group->children);
      else ++count;
    }
    return count;
  }

  static std::vector<Point> transformed(const std::vector<Point>& points, const Matrix& m) {
    std::vector<Point> out;
    out.reserve(points.size() + 1);
    for (const Point& p : points) out.push_back(apply(m, p.x, p.y));
    return out;
  }

  void push_shape(std::vector<std::vector<Point>> polylines, const StrokeStyle& stroke, const Paint& fill,
                  const Matrix& m, FillRule rule = FillRule::NonZero) {
    bool any_point = false;
    for (const auto& polyline : polylines) any_point = any_point || !polyline.empty();
    if (!any_point) return;
    GeomShape shape;
    if (stroke.width >= 0 && stroke.color.a > 0) {  // width 0: a hairline, drawn at the display minimum
      const double s = matrix_scale(m);
      shape.stroke = color_to_css(stroke.color);
      shape.sw = stroke.width * s;
      shape.dash.reserve(stroke.dash.size());
      for (double length : stroke.dash) shape.dash.push_back(length * s);
    }
    shape.fill = fill_css(fill);
    if (!shape.stroke && !shape.fill) return;
    shape.even_odd = shape.fill && rule == FillRule::EvenOdd;
    shape.bbox = polylines_box(polylines);
    shape.sp = std::move(polylines);
    out_.prims.push_back(std::move(shape));
  }

  const Page& page_;
  ImageTable images_;
  std::set<std::string> hidden_;
  std::unordered_map<std::string, std::string> font_families_;
  PageGeometry& out_;
};

}  // namespace

PageGeometry page_geometry(const Page& page, double tolerance) {
  PageGeometry geometry;
  PageFlattener(page, geometry).flatten_page();
  const double tolerance_squared = tolerance * tolerance;
  if (tolerance_squared > 0) simplify_shapes(geometry.prims, tolerance_squared);
  geometry.width = page.width;
  geometry.height = page.height;
  return geometry;
}

}  // namespace tavro
