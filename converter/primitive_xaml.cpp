#include "converter/primitive_xaml.hpp"

#include <cmath>
#include <memory>
#include <set>
#include <string_view>

#include "converter/xaml_text.hpp"
#include "core/model/list_parts.hpp"
#include "core/model/matrix_math.hpp"
#include "core/model/page_walk.hpp"

namespace tavro::converter {
namespace {

// Open groups' children are indented into the page's text once they reach this size.
constexpr std::size_t kGroupPieceBytes = 1 << 20;

// Writes onto the end of a page's or a group's text.
struct Xaml {
  std::string& out;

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
  Xaml& color(const Color& color) {
    append_xaml_color(out, color);
    return *this;
  }
  Xaml& matrix(const Matrix& matrix) {
    append_matrix_xaml(out, matrix);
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

// What goes before a path's data, by whether the path has a fill colour.
struct DataPrefix {
  std::string_view filled, unfilled;
};

// XPS fills even-odd unless the data says otherwise; the model's default is non-zero.
std::string_view fill_rule_prefix(FillRule rule) { return rule == FillRule::NonZero ? "F1 " : ""; }

// A clip states either rule: some readers take a clip without one as non-zero.
std::string_view clip_rule_prefix(FillRule rule) { return rule == FillRule::NonZero ? "F1 " : "F0 "; }

// A stroked path with the fill's colour, if it has one; `write_data` appends the path data. Empty data
// gives no element at all.
template <class WriteData>
void append_stroked_path(std::string& out, const StrokeStyle& stroke, const Paint& fill, DataPrefix prefix,
                         WriteData write_data) {
  const std::size_t start = out.size();
  Xaml xaml{out};
  xaml.text("  <Path Stroke=\"").color(stroke.color).text("\" StrokeThickness=\"").number(stroke.width).text("\"");
  const std::size_t fill_start = out.size();
  xaml.text(" Fill=\"");
  const std::size_t colour_start = out.size();
  append_paint_xaml(out, fill);
  const bool filled = out.size() > colour_start;
  if (filled) xaml.text("\"");
  else out.resize(fill_start);
  xaml.text(" Data=\"").text(filled ? prefix.filled : prefix.unfilled);
  const std::size_t data_start = out.size();
  write_data(xaml);
  if (out.size() == data_start) out.resize(start);
  else xaml.text("\"/>\n");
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

void append_glyphs(std::string& out, const Text& text, const Matrix& transform, const PageResourceMap& resources) {
  Xaml xaml{out};
  // A Glyphs element must name a font part the package holds.
  const std::optional<std::string> font_uri = glyphs_font_uri(text, resources);
  if (!font_uri) {
    xaml.text("  <!-- texto em (").point(text.x, text.y).text(") sem fonte disponível -->\n");
    return;
  }
  xaml.text("  <Glyphs OriginX=\"").number(text.x).text("\" OriginY=\"").number(text.y);
  xaml.text("\" FontUri=\"").escaped(*font_uri);
  xaml.text("\" FontFamily=\"").attribute(text.font_family);
  xaml.text("\" FontRenderingEmSize=\"").number(text.font_size).text("\" Fill=\"").color(text.fill);
  xaml.text("\" UnicodeString=\"").attribute(text.text).text("\"");
  if (!text.advances.empty()) {
    xaml.text(" Indices=\"");
    for (std::size_t i = 0; i < text.advances.size(); ++i) {
      if (i > 0) xaml.text(";");
      if (text.advances[i]) xaml.text(",").number(*text.advances[i]);
    }
    xaml.text("\"");
  }
  if (!is_identity(transform)) xaml.text(" RenderTransform=\"").matrix(transform).text("\"");
  xaml.text(" BidiLevel=\"0\"/>\n");
}

// The image's rectangle through its matrix, the area its brush paints.
void append_image(std::string& out, const Image& image, PageXamlContext& context) {
  Xaml xaml{out};
  const auto part = context.resources.images.find(image.name);
  if (part == context.resources.images.end()) {
    xaml.text("  <!-- imagem em (").point(image.x, image.y).text(") ").number(image.width).text("×");
    xaml.number(image.height).text(" sem recurso disponível -->\n");
    return;
  }
  const auto corner = [&](double x, double y) {
    const Point p = apply(image.matrix, x, y);
    xaml.point(p.x, p.y);
  };
  const double x0 = image.x, y0 = image.y, x1 = image.x + image.width, y1 = image.y + image.height;
  xaml.text("  <Path Data=\"M ");
  corner(x0, y0);
  xaml.text(" L ");
  corner(x1, y0);
  xaml.text(" L ");
  corner(x1, y1);
  xaml.text(" L ");
  corner(x0, y1);
  const std::size_t placement = context.image_uses[image.name]++;
  xaml.text(" Z\" Fill=\"{StaticResource ").text(image_brush_key(part->second, placement)).text("}\"/>\n");
}

// An ellipse as two half turns.
void append_ellipse(std::string& out, const Ellipse& e) {
  append_stroked_path(out, e.stroke, e.fill, {}, [&](Xaml& data) {
    data.text("M ").point(e.cx - e.rx, e.cy).text(" A ").point(e.rx, e.ry).text(" 0 1 0 ").point(e.cx + e.rx, e.cy);
    data.text(" A ").point(e.rx, e.ry).text(" 0 1 0 ").point(e.cx - e.rx, e.cy);
  });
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
  Xaml xaml{out};
  if (!is_identity(group.matrix)) xaml.text(" RenderTransform=\"").matrix(group.matrix).text("\"");
  if (group.clip) {
    // An empty outline lets nothing through: a point says so, as no Clip would let everything through.
    static const std::vector<PathCommand> kNothing{MoveTo{0, 0}, ClosePath{}};
    const auto& outline = group.clip->empty() ? kNothing : *group.clip;
    xaml.text(" Clip=\"").text(clip_rule_prefix(group.clip_rule));
    append_path_data_xaml(out, outline);
    xaml.text("\"");
  }
  out += ">\n";
  return out;
}

// The shape's own element: an ellipse keeps its two half turns, every other kind its outline as a path;
// a line's two points are written as its outline would give them, without building it.
void append_shape(std::string& out, const Shape& shape) {
  if (const auto* e = std::get_if<Ellipse>(&shape.source)) return append_ellipse(out, *e);
  if (const auto* l = std::get_if<Line>(&shape.source)) {
    return append_stroked_path(out, shape.stroke, NoPaint{}, {}, [&](Xaml& data) {
      data.text("M ").point(l->x1, l->y1).text(" L ").point(l->x2, l->y2);
    });
  }
  const auto outline = [&](Xaml& data) { append_path_data_xaml(data.out, shape.path()); };
  if (const auto* polygon = std::get_if<Polygon>(&shape.source)) {
    return append_stroked_path(out, shape.stroke, polygon->fill, {fill_rule_prefix(FillRule::NonZero), ""}, outline);
  }
  if (const auto* path = std::get_if<Path>(&shape.source)) {
    const std::string_view rule = fill_rule_prefix(path->fill_rule);
    return append_stroked_path(out, shape.stroke, path->fill, {rule, rule}, outline);
  }
  append_stroked_path(out, shape.stroke, NoPaint{}, {}, outline);
}

}  // namespace

std::string image_brush_key(const ImagePart& part, std::size_t placement) {
  return placement == 0 ? part.key : part.key + "_" + std::to_string(placement);
}

std::unordered_map<const Layer*, std::string> layer_canvas_names(const std::vector<Layer>& layers) {
  std::vector<std::string> plain_names;
  plain_names.reserve(layers.size());
  for (const Layer& layer : layers) plain_names.push_back("layer_" + xaml_name(layer.name));
  std::set<std::string> taken(plain_names.begin(), plain_names.end());
  std::set<std::string_view> seen;
  // The number to try next after each plain name, so that many layers of one name are numbered at once.
  std::unordered_map<std::string, std::size_t> next_number;
  std::unordered_map<const Layer*, std::string> names;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    std::string name = std::move(plain_names[i]);
    if (!seen.insert(layers[i].name).second) {
      std::size_t& n = next_number.try_emplace(name, 2).first->second;
      while (taken.contains(name + "_" + std::to_string(n))) ++n;
      name += "_" + std::to_string(n++);
      taken.insert(name);
    }
    names.emplace(&layers[i], std::move(name));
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

// A range of a long list written apart.
class XamlDevice::Part : public ListPart {
 public:
  Part(PageXamlContext& context, bool in_turn) : device_(context, text_) {
    device_.part_ = true;
    device_.images_ = in_turn;
  }

  Device& device() override { return device_; }
  std::size_t size() const override { return text_.size(); }
  bool whole() const override { return device_.whole_; }

  std::string_view text() const { return text_; }
  bool began() const { return device_.began_; }
  const std::optional<RunCut>& opening() const { return device_.opening_; }
  const std::optional<RunCut>& closing() const { return device_.closing_; }

 private:
  std::string text_;
  XamlDevice device_;
};

bool XamlDevice::walk_ranges(const ListRanges& list) {
  if (part_) return false;
  // The closing of the run that the last part joined ends with, held back until the next part shows
  // whether it goes on.
  std::optional<RunCut> held;
  std::string held_text;
  const auto make = [&](bool in_turn) { return std::make_unique<Part>(context_, in_turn); };
  const bool walked = walk_in_parts(list, make, [&](ListPart& joined) {
    const auto& part = static_cast<const Part&>(joined);
    if (!part.began()) return;
    const std::string_view text = part.text();
    std::size_t from = 0, to = text.size();
    if (held && part.opening() && part.opening()->layers == held->layers) from = part.opening()->at;
    else if (held) out() += held_text;
    held = part.closing();
    if (held) {
      to = held->at;
      held_text = text.substr(to);
    }
    out() += text.substr(from, to - from);
    written();
  });
  if (held) {
    out() += held_text;
    written();
  }
  return walked;
}

void XamlDevice::drawing() {
  began_ = true;
  closing_.reset();
}

void XamlDevice::shape(const Shape& shape, const Matrix&) {
  drawing();
  append_shape(out(), shape);
  written();
}

void XamlDevice::text(const Text& text, const Matrix& text_matrix, const Matrix&) {
  drawing();
  // XPS refuses a Glyphs element without characters; it would show nothing.
  if (!text.text.empty()) append_glyphs(out(), text, text_matrix, context_.resources);
  written();
}

void XamlDevice::image(const Image& image, const Matrix&) {
  drawing();
  if (!images_) {
    whole_ = false;
    return;
  }
  append_image(out(), image, context_);
  written();
}

void XamlDevice::begin_group(const GroupEntry& group, const Matrix&) {
  drawing();
  out() += canvas_opening(group);
  groups_.emplace_back();
}

void XamlDevice::end_group(const GroupEntry&) {
  drawing();
  std::string children = std::move(groups_.back());
  groups_.pop_back();
  append_indented(out(), children);
  out() += "  </Canvas>\n";
  written();
}

void XamlDevice::written() {
  if (!top_level_written_) return;
  if (!groups_.empty() && groups_.back().size() >= kGroupPieceBytes) {
    // Whole lines indent alike wherever the text is cut: the innermost children's go out first.
    for (std::size_t group = groups_.size(); group-- > 0;) {
      std::string& children = groups_[group];
      const std::size_t lines = children.rfind('\n') + 1;
      append_indented(parent_of(group), std::string_view(children).substr(0, lines));
      children.erase(0, lines);
    }
  }
  top_level_written_(page_out_);
}

// Outermost layer first.
void XamlDevice::begin_layer(const LayerRun& run) {
  const bool opens_text = !began_ && !run.keyed_group;
  drawing();
  for (auto layer = run.layers.rbegin(); layer != run.layers.rend(); ++layer) {
    append_layer_canvas_start(out(), context_.layer_canvases.at(*layer), **layer);
    out() += ">\n";
  }
  if (opens_text) opening_ = RunCut{run.layers, out().size()};
}

void XamlDevice::end_layer(const LayerRun& run) {
  drawing();
  const std::size_t at = out().size();
  for (std::size_t i = 0; i < run.layers.size(); ++i) out() += "    </Canvas>\n";
  if (!run.keyed_group && groups_.empty()) closing_ = RunCut{run.layers, at};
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
