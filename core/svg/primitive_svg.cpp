#include "core/svg/primitive_svg.hpp"

#include <cmath>
#include <numbers>

#include "core/model/color_css.hpp"
#include "core/model/matrix_math.hpp"
#include "core/model/page_walk.hpp"
#include "core/support/generic_font_family.hpp"
#include "core/support/utf.hpp"
#include "core/support/xml_escape.hpp"
#include "core/svg/embedded_font_family.hpp"
#include "core/svg/gradient_svg.hpp"
#include "core/svg/markup_svg.hpp"
#include "core/svg/page_svg.hpp"
#include "core/svg/path_data_svg.hpp"
#include "core/svg/stroke_text.hpp"
#include "core/svg/svg_parts.hpp"
#include "core/svg/svg_attributes.hpp"
#include "core/svg/svg_ranges.hpp"

namespace tavro::svg {
namespace {

// Bytes of the UTF-8 character at text[i]; a byte that starts no valid character counts alone.
std::size_t character_length(std::string_view text, std::size_t i) {
  std::size_t end = i;
  next_code_point(text, end);
  return end - i;
}

// Whether SVG's default white-space rule would change the text: a span holding only a space is dropped,
// and runs of white space, white space at either end, tabs and line breaks are folded.
bool whitespace_collapses(std::string_view text, bool spans) {
  constexpr std::string_view kWhite = " \t\n\r";
  if (spans) return text.find_first_of(kWhite) != std::string_view::npos;
  return text.find_first_of("\t\n\r") != std::string_view::npos || text.find("  ") != std::string_view::npos ||
         text.starts_with(' ') || text.ends_with(' ');
}

// cairo fails to load glyphs of a tiny font under a large matrix (or a huge one under a small
// matrix): a text whose matrix scales by more than this moves the scale into its font size.
constexpr double kMaxTextMatrixScale = 16;

// FreeType sizes a glyph at most this many pixels; a larger text cannot be drawn by the rasterizer
// (and cairo leaks the font it fails to make), so the raster SVG leaves it out.
constexpr double kMaxRasterFontSize = 65535;

// Where and how large a text is drawn inside its transform group.
struct TextPlacement {
  Matrix matrix;
  double x = 0, y = 0, font_size = 0;
};

// The same drawing with the matrix's uniform scale taken into the font size and position when it is
// outside the range cairo draws.
TextPlacement text_placement(const Text& text, const Matrix& m) {
  const double k = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
  const bool in_range = k >= 1 / kMaxTextMatrixScale && k <= kMaxTextMatrixScale;
  if (in_range || !(k > 0) || !std::isfinite(k)) return {m, text.x, text.y, text.font_size};
  return {{m.a / k, m.b / k, m.c / k, m.d / k, m.e, m.f}, text.x * k, text.y * k, text.font_size * k};
}

// The factor by which a group's matrix scales stroke widths.
double group_stroke_factor(const Matrix& m) {
  return std::sqrt(std::hypot(m.a, m.b) * std::hypot(m.c, m.d));
}

class SvgDevice : public Device {
 public:
  // in_group: the walk starts inside a group, where each item ends its own line.
  SvgDevice(SvgParts& parts, SvgContext& context, bool in_group = false)
      : parts_(parts), out_(parts.out()), context_(context), in_group_(in_group) {}

  void shape(const Shape& shape, const Matrix&) override {
    parts_.begin_item();
    std::visit([&](const auto& p) { write_kind(p); }, shape.source.base());
    end_item();
  }

  void text(const Text& text, const Matrix& text_matrix, const Matrix&) override {
    parts_.begin_item();
    write_text(text, text_matrix);
    end_item();
  }

  void image(const Image& image, const Matrix&) override {
    parts_.begin_item();
    write_image(image);
    end_item();
  }

  void begin_group(const GroupEntry& group, const Matrix&) override {
    parts_.begin_item();
    const std::size_t tag_offset = out_.size();
    std::optional<std::size_t> clip;
    out_ += "<g";
    if (!group.clip_group || !is_identity(group.matrix)) transform_attribute(out_, group.matrix);
    if (group.clip) {
      clip = context_.clips.size();
      const std::string id = "clip" + std::to_string(*clip);
      std::string data;
      path_data_to_svg(data, *group.clip);
      context_.clips.push_back({id, std::move(data), group.clip_rule == FillRule::EvenOdd});
      out_ += " clip-path=\"url(#" + id + ")\"";
    }
    out_ += ">\n";
    parts_.opened_group(tag_offset, clip);
    parts_.end_item();
    stroke_scales_.push_back(context_.stroke_scale);
    context_.stroke_scale *= group_stroke_factor(group.matrix);
  }

  void end_group(const GroupEntry&) override {
    context_.stroke_scale = stroke_scales_.back();
    stroke_scales_.pop_back();
    out_ += "</g>\n";
    parts_.closed_group();
    end_line();
  }

  // A long list of a sheet handed out in pieces is written in ranges on the pool, each apart from
  // where the list starts: the entries written here meanwhile change this device.
  bool walk_ranges(const ListRanges& list) override {
    if (!parts_.streams() || !worth_ranges(list)) return false;
    const SvgContext start = context_.apart();
    const bool inside = in_group();
    write_in_ranges(list, {.write_range = [&](std::size_t first, std::size_t last) {
                             RangeText range = write_apart(list, first, last, start, inside);
                             parts_.step_apart(range);
                             return range;
                           },
                           .write_here = [&](std::size_t at) { list.walk(at, at + 1, *this); },
                           .take = [&](RangeText& range) {
                             parts_.hand_over(range);
                             context_.written.text = context_.written.text || range.written.text;
                             context_.written.images = context_.written.images || range.written.images;
                           }});
    return true;
  }

  // A layer's content as the source held it together is marked by its name.
  void begin_layer(const LayerRun& run) override {
    if (!run.keyed_group) return;
    out_ += "<!-- Layer: ";
    append_comment_text(out_, run.layers.front()->name);
    out_ += " -->\n";
  }

 private:
  static RangeText write_apart(const ListRanges& list, std::size_t first, std::size_t last, const SvgContext& start,
                               bool in_group) {
    SvgContext context = start.apart();
    SvgParts parts(context);
    SvgDevice device(parts, context, in_group);
    list.walk(first, last, device);
    return {std::move(parts.out()), context.written};
  }

  bool in_group() const { return in_group_ || !stroke_scales_.empty(); }

  // Inside a group each item ends its own line.
  void end_line() {
    if (in_group()) out_ += '\n';
  }

  void end_item() {
    parts_.end_item();
    end_line();
  }

  void stroke(const StrokeStyle& style) {
    stroke_text_.set(style, context_.stroke_scale);
    out_ += stroke_text_.head();
  }

  void stroke_tail(const StrokeStyle& style) {
    stroke_text_.set(style, context_.stroke_scale);
    out_ += stroke_text_.tail();
  }

  void points(const std::vector<Point>& list) {
    out_ += " points=\"";
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (i > 0) out_ += ' ';
      point_text(out_, list[i].x, list[i].y);
    }
    out_ += '"';
  }

  void write_kind(const Line& line) {
    out_ += "<line";
    number_attribute(out_, "x1", line.x1);
    number_attribute(out_, "y1", line.y1);
    number_attribute(out_, "x2", line.x2);
    number_attribute(out_, "y2", line.y2);
    stroke(line.stroke);
    stroke_tail(line.stroke);
  }

  void write_kind(const Polyline& polyline) {
    out_ += polyline.closed ? "<polygon" : "<polyline";
    points(polyline.points);
    stroke(polyline.stroke);
    out_ += " fill=\"none\"";
    stroke_tail(polyline.stroke);
  }

  void write_kind(const Polygon& polygon) {
    out_ += "<polygon";
    points(polygon.points);
    stroke(polygon.stroke);
    text_attribute(out_, "fill", paint_to_css(polygon.fill));
    stroke_tail(polygon.stroke);
  }

  void arc_point(double cx, double cy, double rx, double ry, double angle) {
    point_text(out_, cx + rx * std::cos(angle), cy + ry * std::sin(angle));
  }

  // The sweep flag follows the direction of the sweep; a full turn or more is written as two half
  // turns, since an SVG arc whose ends meet draws nothing.
  void write_kind(const Arc& arc) {
    constexpr double kPi = std::numbers::pi;
    const double start = arc.start_angle, sweep = arc.sweep_angle;
    const char* sweep_flag = sweep < 0 ? " 0 " : " 1 ";
    out_ += "<path d=\"M ";
    arc_point(arc.cx, arc.cy, arc.rx, arc.ry, start);
    const auto arc_command = [&](const char* large_arc) {
      out_ += " A ";
      point_text(out_, arc.rx, arc.ry);
      out_ += " 0 ";
      out_ += large_arc;
      out_ += sweep_flag;
    };
    if (std::abs(sweep) >= 2 * kPi) {
      const double half = sweep < 0 ? -kPi : kPi;
      arc_command("0");
      arc_point(arc.cx, arc.cy, arc.rx, arc.ry, start + half);
      arc_command("0");
      arc_point(arc.cx, arc.cy, arc.rx, arc.ry, start);
    } else {
      arc_command(std::abs(sweep) > kPi ? "1" : "0");
      arc_point(arc.cx, arc.cy, arc.rx, arc.ry, start + sweep);
    }
    out_ += '"';
    stroke(arc.stroke);
    out_ += " fill=\"none\"";
    stroke_tail(arc.stroke);
  }

  void write_kind(const Ellipse& ellipse) {
    out_ += "<ellipse";
    number_attribute(out_, "cx", ellipse.cx);
    number_attribute(out_, "cy", ellipse.cy);
    number_attribute(out_, "rx", ellipse.rx);
    number_attribute(out_, "ry", ellipse.ry);
    stroke(ellipse.stroke);
    text_attribute(out_, "fill", paint_to_css(ellipse.fill));
    stroke_tail(ellipse.stroke);
  }

  void write_kind(const Path& path) {
    out_ += "<path d=\"";
    path_data_to_svg(out_, path.commands);
    out_ += '"';
    stroke(path.stroke);
    text_attribute(out_, "fill", path_fill(path));
    if (path.fill_rule == FillRule::EvenOdd) out_ += " fill-rule=\"evenodd\"";
    stroke_tail(path.stroke);
  }

  std::string path_fill(const Path& path) {
    if (!path.fill_gradient) return paint_to_css(path.fill);
    const std::string id = "grad" + std::to_string(context_.gradient_counter++);
    std::string definition;
    if (!gradient_definition(definition, id, *path.fill_gradient)) return paint_to_css(path.fill);
    context_.gradients.push_back(std::move(definition));
    return "url(#" + id + ")";
  }

  template <typename Other>
  void write_kind(const Other&) {}

  void write_text(const Text& text, const Matrix& text_matrix) {
    bool any_advance = false;
    for (const auto& advance : text.advances) any_advance = any_advance || advance.has_value();
    if (any_advance && text.text.empty()) return;
    const FontAdvances* font = context_.fonts->find(text.font_uri);
    const bool spans = any_advance || (font && !text.text.empty());
    const TextPlacement place = text_placement(text, text_matrix);
    if (context_.raster && place.font_size > kMaxRasterFontSize) return;
    const bool wrapped = !is_identity(place.matrix);
    if (wrapped) open_transform_group(place.matrix);
    context_.written.text = true;
    out_ += "<text";
    if (whitespace_collapses(text.text, spans)) out_ += " xml:space=\"preserve\"";
    if (!spans) number_attribute(out_, "x", place.x);
    number_attribute(out_, "y", place.y);
    number_attribute(out_, "font-size", place.font_size);
    font_attributes(text, !font);
    text_attribute(out_, "fill", color_to_css(text.fill));
    out_ += '>';
    if (spans) write_spans(text, place, font);
    else append_xml_text(out_, text.text);
    out_ += "</text>";
    if (wrapped) out_ += "</g>";
  }

  // The sheet's font first when the text has one. Renderers give a family the system lacks, or none,
  // their own default (librsvg's is serif); the generic family after it is the one the other outputs
  // take. A text drawn in a system face takes the weight and style its family's words ask for.
  void font_attributes(const Text& text, bool system_face) {
    out_ += " font-family=\"";
    if (!text.font_uri.empty()) {
      out_ += "&apos;";
      append_xml_text(out_, embedded_font_family(text.font_uri));
      out_ += "&apos;, ";
    }
    const FontFamilyStyle& style = font_family_style(text.font_family);
    out_ += style.css_xml;
    out_ += '"';
    if (!system_face) return;
    if (style.traits.bold) out_ += " font-weight=\"bold\"";
    if (style.traits.italic) out_ += " font-style=\"italic\"";
  }

  // Each character is placed after the advances of all characters before it: the text's own, or
  // where it gives none the advance of the character's glyph in the sheet's font. After the first
  // advance known neither way the text runs on from the last placed character.
  void write_spans(const Text& text, const TextPlacement& place, const FontAdvances* font) {
    const std::string_view characters = text.text;
    double sum = 0;
    bool placed = true;
    char32_t previous = 0;
    std::size_t k = 0;
    for (std::size_t i = 0; i < characters.size(); ++k) {
      const std::size_t length = character_length(characters, i);
      out_ += "<tspan";
      if (k == 0) {
        number_attribute(out_, "x", place.x);
      } else if (const auto advance = placed ? advance_of(text, font, k - 1, previous) : std::nullopt) {
        sum += *advance * place.font_size / 100;
        number_attribute(out_, "x", place.x + sum);
      } else {
        placed = false;
      }
      out_ += '>';
      append_xml_text(out_, characters.substr(i, length));
      out_ += "</tspan>";
      std::size_t next = i;
      previous = next_code_point(characters, next);
      i += length;
    }
  }

  // The advance of the k-th character in hundredths of the font size, when known.
  static std::optional<double> advance_of(const Text& text, const FontAdvances* font, std::size_t k,
                                          char32_t character) {
    if (k < text.advances.size() && text.advances[k]) return text.advances[k];
    if (!font) return std::nullopt;
    return font->advance(k < text.glyphs.size() ? text.glyphs[k] : std::nullopt, character);
  }

  void write_image(const Image& image) {
    if (!context_.images.contains(image.name)) {
      out_ += "<rect";
      image_box(image);
      out_ += " fill=\"#f0f0f0\" stroke=\"#bbb\" stroke-width=\"0.5\"/>";
      return;
    }
    const bool wrapped = !is_identity(image.matrix);
    if (wrapped) open_transform_group(image.matrix);
    context_.written.images = true;
    out_ += "<image";
    image_box(image);
    out_ += " href=\"";
    context_.images.append(out_, image.name);
    out_ += "\" preserveAspectRatio=\"none\"/>";
    if (wrapped) out_ += "</g>";
  }

  void image_box(const Image& image) {
    number_attribute(out_, "x", image.x);
    number_attribute(out_, "y", image.y);
    number_attribute(out_, "width", image.width);
    number_attribute(out_, "height", image.height);
  }

  void open_transform_group(const Matrix& m) {
    out_ += "<g";
    transform_attribute(out_, m);
    out_ += '>';
  }

  SvgParts& parts_;
  std::string& out_;
  SvgContext& context_;
  const bool in_group_;
  StrokeText stroke_text_{context_.raster};
  std::vector<double> stroke_scales_;  // of the open groups' parents
};

}  // namespace

void page_content_to_svg(SvgParts& parts, const Page& page, SvgContext& context) {
  SvgDevice device(parts, context);
  walk_visible(page, WalkOptions{.fold_clip_chains = true}, device);
}

}  // namespace tavro::svg
