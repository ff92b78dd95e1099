#include "converter/primitive_xaml.hpp"

#include <cmath>
#include <set>
#include <string_view>

#include "converter/xaml_text.hpp"
#include "core/model/matrix_math.hpp"
#include "core/model/page_walk.hpp"

namespace tavro::converter {
namespace {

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

// A clip states either rule: some readers take a clip without one as non-zero.
std::string with_clip_rule(FillRule rule, std::string data) {
  return (rule == FillRule::NonZero ? "F1 " : "F0 ") + data;
}

}  // namespace

std::optional<std::string> glyphs_font_uri(const Text& text, const PageResourceMap& resources) {
  if (const auto part = resources.fonts.find(text.font_uri); part != resources.fonts.end()) {
    return "/" + part->second;
  }
  if (const auto part = resources.fallback_fonts.find(text.font_family); part != resources.fallback_fonts.end()) {
    return "/" + part->second;
  }
  return std::nullopt;
}

namespace {

std::string glyphs(const Text& text, const Matrix& transform, const PageResourceMap& resources) {
  Xaml xaml;
  // A Glyphs element must name a font part the package holds.
  const std::optional<std::string> font_uri = glyphs_font_uri(text, resources);
  if (!font_uri) {
    xaml.text("  <!-- texto em (").point(text.x, text.y).text(") sem fonte disponível -->\n");
    return std::move(xaml.out);
  }
  xaml.text("  <Glyphs OriginX=\"").number(text.x).text("\" OriginY=\"").number(text.y);
  xaml.text("\" FontUri=\"").escaped(*font_uri);
  xaml.text("\" FontFamily=\"").attribute(text.font_family);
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
  if (!is_identity(transform)) xaml.text(" RenderTransform=\"").text(matrix_to_xaml(transform)).text("\"");
  xaml.text(" BidiLevel=\"0\"/>\n");
  return std::move(xaml.out);
}

// The image's rectangle through its matrix, the area its brush paints.
std::string image_xaml(const Image& image, PageXamlContext& context) {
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

// An ellipse as two half turns.
std::string ellipse(const Ellipse& e) {
  Xaml data;
  data.text("M ").point(e.cx - e.rx, e.cy).text(" A ").point(e.rx, e.ry).text(" 0 1 0 ").point(e.cx + e.rx, e.cy);
  data.text(" A ").point(e.rx, e.ry).text(" 0 1 0 ").point(e.cx - e.rx, e.cy);
  return stroked_path(e.stroke, paint_to_xaml(e.fill), data.out);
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

std::string canvas_opening(const GroupEntry& group) {
  std::string out = "  <Canvas";
  if (!is_identity(group.matrix)) out.append(" RenderTransform=\"").append(matrix_to_xaml(group.matrix)).append("\"");
  if (group.clip) {
    // An empty outline lets nothing through: a point says so, as no Clip would let everything through.
    static const std::vector<PathCommand> kNothing{MoveTo{0, 0}, ClosePath{}};
    const auto& outline = group.clip->empty() ? kNothing : *group.clip;
    out.append(" Clip=\"").append(with_clip_rule(group.clip_rule, path_data_to_xaml(outline))).append("\"");
  }
  out += ">\n";
  return out;
}

// The shape's own element: an ellipse keeps its two half turns, every other kind its outline as a path.
std::string shape_xaml(const Shape& shape) {
  if (const auto* e = std::get_if<Ellipse>(&shape.source)) return ellipse(*e);
  const std::string data = path_data_to_xaml(shape.path());
  if (data.empty()) return {};
  if (const auto* polygon = std::get_if<Polygon>(&shape.source)) {
    const std::string fill = paint_to_xaml(polygon->fill);
    return stroked_path(shape.stroke, fill, fill.empty() ? data : with_fill_rule(FillRule::NonZero, data));
  }
  if (const auto* path = std::get_if<Path>(&shape.source)) {
    return stroked_path(shape.stroke, paint_to_xaml(path->fill), with_fill_rule(path->fill_rule, data));
  }
  return stroked_path(shape.stroke, "", data);
}

}  // namespace

std::string image_brush_key(const ImagePart& part, std::size_t placement) {
  return placement == 0 ? part.key : part.key + "_" + std::to_string(placement);
}

std::unordered_map<const Layer*, std::string> layer_canvas_names(const std::vector<Layer>& layers) {
  const auto plain_name = [](const Layer& layer) { return "layer_" + xaml_name(layer.name); };
  std::set<std::string> taken;
  for (const Layer& layer : layers) taken.insert(plain_name(layer));
  std::set<std::string_view> seen;
  // The number to try next after each plain name, so that many layers of one name are numbered at once.
  std::unordered_map<std::string, std::size_t> next_number;
  std::unordered_map<const Layer*, std::string> names;
  for (const Layer& layer : layers) {
    std::string name = plain_name(layer);
    if (!seen.insert(layer.name).second) {
      std::size_t& n = next_number.try_emplace(name, 2).first->second;
      while (taken.contains(name + "_" + std::to_string(n))) ++n;
      name += "_" + std::to_string(n++);
      taken.insert(name);
    }
    names.emplace(&layer, std::move(name));
  }
  return names;
}

void append_layer_canvas_start(std::string& out, const std::string& canvas_name, const Layer& layer) {
  out += "    <Canvas x:Name=\"" + canvas_name + "\" Tag=\"";
  append_xml_attribute(out, layer.name);
  out += "\" Visibility=\"";
  out += layer.visible ? "Visible" : "Hidden";
  out += '"';
}

void XamlDevice::shape(const Shape& shape, const Matrix&) { out() += shape_xaml(shape); }

void XamlDevice::text(const Text& text, const Matrix& text_matrix, const Matrix&) {
  // XPS refuses a Glyphs element without characters; it would show nothing.
  if (!text.text.empty()) out() += glyphs(text, text_matrix, context_.resources);
}

void XamlDevice::image(const Image& image, const Matrix&) { out() += image_xaml(image, context_); }

void XamlDevice::begin_group(const GroupEntry& group, const Matrix&) {
  groups_.push_back({canvas_opening(group), {}});
}

void XamlDevice::end_group(const GroupEntry&) {
  OpenGroup group = std::move(groups_.back());
  groups_.pop_back();
  std::string& parent = out();
  parent += group.opening;
  append_indented(parent, group.children);
  parent += "  </Canvas>\n";
}

// Outermost layer first.
void XamlDevice::begin_layer(const LayerRun& run) {
  for (auto layer = run.layers.rbegin(); layer != run.layers.rend(); ++layer) {
    append_layer_canvas_start(out(), context_.layer_canvases.at(*layer), **layer);
    out() += ">\n";
  }
}

void XamlDevice::end_layer(const LayerRun& run) {
  for (std::size_t i = 0; i < run.layers.size(); ++i) out() += "    </Canvas>\n";
}

std::string primitive_to_xaml(const Primitive& primitive, PageXamlContext& context) {
  Page page;
  page.primitives = {primitive};
  std::string out;
  XamlDevice device(context, out);
  walk_visible(page, WalkOptions{.hidden_too = true}, device);
  return out;
}

}  // namespace tavro::converter
