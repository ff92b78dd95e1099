#include "converter/primitive_xaml.hpp"

#include <cmath>
#include <numbers>
#include <string_view>

#include "converter/xaml_text.hpp"
#include "core/geometry/layer_visibility.hpp"
#include "core/geometry/matrix_math.hpp"
#include "core/model/page_walk.hpp"

namespace tavro::converter {
namespace {

// A run without a font part of its own names a font file after its family.
constexpr std::string_view kFallbackFontFolder = "/fonts/";
constexpr std::string_view kFallbackFontExtension = ".odttf";
constexpr std::string_view kFamilyForLists = "Arial";
// From this sweep on an arc is a full turn.
constexpr double kFullTurn = 2 * std::numbers::pi - 1e-9;

struct Xaml {
  std::string out;

  Xaml& text(std::string_view piece) {
    out.append(piece);
    return *this;
  }
  Xaml& number(double value) {
    append_xaml_number(out, value);
    return *this;
  }
  Xaml& point(double x, double y) {
    append_xaml_number(out, x);
    out += ',';
    append_xaml_number(out, y);
    return *this;
  }
  Xaml& escaped(std::string_view piece) {
    append_xml_escaped(out, piece);
    return *this;
  }
  Xaml& attribute(std::string_view piece) {
    append_xml_attribute(out, piece);
    return *this;
  }
};

std::string points_data(const std::vector<Point>& points, bool closed) {
  Xaml data;
  data.text("M ").point(points.front().x, points.front().y);
  for (std::size_t i = 1; i < points.size(); ++i) data.text(" L ").point(points[i].x, points[i].y);
  if (closed) data.text(" Z");
  return std::move(data.out);
}

std::string stroked_path(const StrokeStyle& stroke, std::string_view fill, std::string_view data) {
  Xaml xaml;
  xaml.text("  <Path Stroke=\"").text(xaml_color(stroke.color)).text("\" StrokeThickness=\"").number(stroke.width);
  xaml.text("\"");
  if (!fill.empty()) xaml.text(" Fill=\"").text(fill).text("\"");
  xaml.text(" Data=\"").text(data).text("\"/>\n");
  return std::move(xaml.out);
}

// XPS fills even-odd unless the data says otherwise; the model's default is non-zero.
std::string with_fill_rule(FillRule rule, std::string data) {
  return rule == FillRule::NonZero ? "F1 " + data : data;
}

}  // namespace

std::string glyphs_font_uri(const Text& text, const PageResourceMap& resources) {
  if (const auto part = resources.fonts.find(text.font_uri); part != resources.fonts.end()) {
    return "/" + part->second;
  }
  if (!text.font_uri.empty()) return text.font_uri.starts_with('/') ? text.font_uri : "/" + text.font_uri;
  return std::string(kFallbackFontFolder) + xaml_name(text.font_family) + std::string(kFallbackFontExtension);
}

namespace {

std::string glyphs(const Text& text, const PageResourceMap& resources) {
  Xaml xaml;
  xaml.text("  <Glyphs OriginX=\"").number(text.x).text("\" OriginY=\"").number(text.y);
  xaml.text("\" FontUri=\"").escaped(glyphs_font_uri(text, resources));
  const bool family_list = text.font_family.find(',') != std::string::npos;
  xaml.text("\" FontFamily=\"").text(xaml_name(family_list ? kFamilyForLists : text.font_family));
  xaml.text("\" FontRenderingEmSize=\"").number(text.font_size).text("\" Fill=\"").text(xaml_color(text.fill));
  xaml.text("\" UnicodeString=\"").attribute(text.text).text("\"");
  if (!text.advances.empty()) {
    xaml.text(" Indices=\"");
    for (std::size_t i = 0; i < text.advances.size(); ++i) {
      if (i > 0) xaml.text(";");
      if (text.advances[i]) xaml.text(",").number(*text.advances[i]);
    }
    xaml.text("\"");
  }
  const Matrix transform = text_matrix(text);
  if (!is_identity(transform)) xaml.text(" RenderTransform=\"").text(matrix_to_xaml(transform)).text("\"");
  xaml.text(" BidiLevel=\"0\"/>\n");
  return std::move(xaml.out);
}

// The image's rectangle through its matrix, the area its brush paints.
std::string image(const Image& image, PageXamlContext& context) {
  const auto part = context.resources.images.find(image.name);
  if (part == context.resources.images.end()) {
    Xaml comment;
    comment.text("  <!-- imagem em (").point(image.x, image.y).text(") ").number(image.width).text("×");
    comment.number(image.height).text(" sem recurso disponível -->\n");
    return std::move(comment.out);
  }
  const auto corner = [&](Xaml& data, double x, double y) {
    const Point p = apply(image.matrix, x, y);
    data.point(p.x, p.y);
  };
  const double x0 = image.x, y0 = image.y, x1 = image.x + image.width, y1 = image.y + image.height;
  Xaml data;
  data.text("M ");
  corner(data, x0, y0);
  data.text(" L ");
  corner(data, x1, y0);
  data.text(" L ");
  corner(data, x1, y1);
  data.text(" L ");
  corner(data, x0, y1);
  data.text(" Z");
  const std::size_t placement = context.image_uses[image.name]++;
  Xaml xaml;
  xaml.text("  <Path Data=\"").text(data.out).text("\" Fill=\"{StaticResource ");
  xaml.text(image_brush_key(part->second, placement)).text("}\"/>\n");
  return std::move(xaml.out);
}

std::string arc(const Arc& arc) {
  const auto point_at = [&](Xaml& data, double angle) {
    data.point(arc.cx + std::cos(angle) * arc.rx, arc.cy + std::sin(angle) * arc.ry);
  };
  // A full turn ends where it starts, which draws nothing: it is written as two halves.
  const int parts = std::fabs(arc.sweep_angle) >= kFullTurn ? 2 : 1;
  const double part_sweep = arc.sweep_angle / parts;
  Xaml data;
  data.text("M ");
  point_at(data, arc.start_angle);
  for (int i = 1; i <= parts; ++i) {
    data.text(" A ").point(arc.rx, arc.ry).text(" 0 ").text(std::fabs(part_sweep) > std::numbers::pi ? "1" : "0");
    // A negative sweep runs against increasing angles: the other sweep direction.
    data.text(part_sweep < 0 ? " 0 " : " 1 ");
    point_at(data, arc.start_angle + part_sweep * i);
  }
  return stroked_path(arc.stroke, "", data.out);
}

std::string ellipse(const Ellipse& e) {
  Xaml data;
  data.text("M ").point(e.cx - e.rx, e.cy).text(" A ").point(e.rx, e.ry).text(" 0 1 0 ").point(e.cx + e.rx, e.cy);
  data.text(" A ").point(e.rx, e.ry).text(" 0 1 0 ").point(e.cx - e.rx, e.cy);
  return stroked_path(e.stroke, paint_to_xaml(e.fill), data.out);
}

// In the abbreviated path syntax, which every XPS consumer reads (a LineSegment is no XPS element).
std::string line(const Line& line) {
  Xaml data;
  data.text("M ").point(line.x1, line.y1).text(" L ").point(line.x2, line.y2);
  return stroked_path(line.stroke, "", data.out);
}

void append_indented(std::string& out, std::string_view child) {
  while (!child.empty()) {
    const auto end = child.find('\n');
    std::string_view line = child.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    out.append("    ").append(line).append("\n");
    if (end == std::string_view::npos) break;
    child.remove_prefix(end + 1);
  }
}

std::string canvas(const std::vector<Primitive>& children, const Matrix& matrix,
                   const std::vector<PathCommand>* clip, FillRule clip_rule, PageXamlContext& context) {
  std::string out = "  <Canvas";
  if (!is_identity(matrix)) out.append(" RenderTransform=\"").append(matrix_to_xaml(matrix)).append("\"");
  if (clip && !clip->empty()) out.append(" Clip=\"").append(with_fill_rule(clip_rule, path_data_to_xaml(*clip))).append("\"");
  out += ">\n";
  for (const Primitive& child : children) append_indented(out, primitive_to_xaml(child, context));
  out += "  </Canvas>\n";
  return out;
}

}  // namespace

bool PageXamlContext::hides(const std::optional<std::string>& layer_key) const {
  return layer_refs && is_hidden_layer(layer_key, *layer_refs, hidden_layers);
}

std::string image_brush_key(const ImagePart& part, std::size_t placement) {
  return placement == 0 ? part.key : part.key + "_" + std::to_string(placement);
}

std::string primitive_to_xaml(const Primitive& primitive, PageXamlContext& context) {
  return std::visit(
      [&](const auto& p) -> std::string {
        using T = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<T, Line>) {
          return line(p);
        } else if constexpr (std::is_same_v<T, Polyline>) {
          if (p.points.empty()) return {};
          return stroked_path(p.stroke, "", points_data(p.points, p.closed));
        } else if constexpr (std::is_same_v<T, Polygon>) {
          if (p.points.empty()) return {};
          const std::string fill = paint_to_xaml(p.fill);
          std::string data = points_data(p.points, true);
          return stroked_path(p.stroke, fill, fill.empty() ? data : with_fill_rule(FillRule::NonZero, std::move(data)));
        } else if constexpr (std::is_same_v<T, Arc>) {
          return arc(p);
        } else if constexpr (std::is_same_v<T, Ellipse>) {
          return ellipse(p);
        } else if constexpr (std::is_same_v<T, Path>) {
          if (context.hides(p.layer)) return {};
          const std::string data = path_data_to_xaml(p.commands);
          if (data.empty()) return {};
          return stroked_path(p.stroke, paint_to_xaml(p.fill), with_fill_rule(p.fill_rule, data));
        } else if constexpr (std::is_same_v<T, Text>) {
          // XPS refuses a Glyphs element without characters; it would show nothing.
          if (p.text.empty() || context.hides(p.layer)) return {};
          return glyphs(p, context.resources);
        } else if constexpr (std::is_same_v<T, Image>) {
          if (!context.hides(p.layer)) return image(p, context);
          // Its brush is written all the same: the placements after it keep their brushes.
          if (context.resources.images.contains(p.name)) ++context.image_uses[p.name];
          return {};
        } else if constexpr (std::is_same_v<T, ClipGroup>) {
          return canvas(p.children, p.matrix, p.clip ? &*p.clip : nullptr, p.clip_rule, context);
        } else {
          return canvas(p.children, p.matrix, nullptr, FillRule::NonZero, context);
        }
      },
      primitive.base());
}

}  // namespace tavro::converter
