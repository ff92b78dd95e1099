/*
 * Turns a Path element into a drawable primitive: an image, or a path with fill, gradient, stroke
 * and layer. The attributes are gathered once into PathAttributes and handed to three readings,
 * tried in order until one gives a result: an inline image brush, a brush looked up in the scope,
 * then the path as written. Property elements are searched only when the element has children. A
 * render transform that is not the identity wraps whichever primitive came out in a group.
 */
#include "core/dwfx/xaml_paths.hpp"

#include <string>
#include <utility>

#include "core/dwfx/xaml_attributes.hpp"
#include "core/dwfx/xaml_brushes.hpp"
#include "core/dwfx/xaml_parser.hpp"
#include "core/dwfx/xaml_path_data.hpp"
#include "core/dwfx/xaml_values.hpp"
#include "core/dwfx/xaml_xml.hpp"
#include "core/model/matrix_math.hpp"
#include "core/support/decimal_number.hpp"
#include "core/support/lower_case.hpp"
#include "core/support/white_space.hpp"

namespace tavro::dwfx {
namespace {

// Stroke thickness used when a stroked path gives none, or none above zero.
constexpr double kDefaultStrokeThickness = 0.5;

// Names are matched exactly, case included; a missing, unknown or differently written cap is drawn
// flat.
LineCap line_cap(std::string_view text) {
  if (text == "Round") return LineCap::Round;
  if (text == "Square") return LineCap::Square;
  return LineCap::Flat;
}

LineJoin line_join(std::string_view text) {
  if (text == "Round") return LineJoin::Round;
  if (text == "Bevel") return LineJoin::Bevel;
  return LineJoin::Miter;
}

// The unprefixed attributes a Path is read from, found in one pass; each the first of its name, as
// attribute() finds it.
struct PathAttributes {
  // The views point into the parsed document's own text, so they hold only while that document
  // lives and its attributes stay unchanged.
  std::optional<std::string_view> data, fill, stroke, thickness, dash, start_cap, end_cap, join, name, transform;
  bool has_children = false;  // most paths have no child, such as a property element, to look in

  explicit PathAttributes(pugi::xml_node element) : has_children(element.first_child()) {
    using Member = std::optional<std::string_view> PathAttributes::*;
    static constexpr std::pair<std::string_view, Member> kNames[] = {
        {"Data", &PathAttributes::data},
        {"Fill", &PathAttributes::fill},
        {"Stroke", &PathAttributes::stroke},
        {"StrokeThickness", &PathAttributes::thickness},
        {"StrokeDashArray", &PathAttributes::dash},
        {"StrokeStartLineCap", &PathAttributes::start_cap},
        {"StrokeEndLineCap", &PathAttributes::end_cap},
        {"StrokeLineJoin", &PathAttributes::join},
        {"Name", &PathAttributes::name},
        {"RenderTransform", &PathAttributes::transform},
    };
    for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
      const char* const text = a.name();  // never null, ends in a zero
      const std::string_view name = text;
      for (const auto& [wanted, member] : kNames) {
        if (text[0] != wanted[0] || name != wanted) continue;  // the first letter rules out most names
        // Tested for presence, not for content: an attribute written with an empty value still
        // counts as found, and a later one of the same name does not replace it.
        if (!(this->*member)) this->*member = std::string_view(a.value());
        break;
      }
    }
  }
};

// An empty Name still gives a key, the empty string; only a missing one gives none.
std::optional<std::string> layer_key(const PathAttributes& attributes) {
  return attributes.name ? std::optional<std::string>(*attributes.name) : std::nullopt;
}

// The Data attribute, else the property element.
std::optional<PathGeometry> path_data(pugi::xml_node element, const PathAttributes& attributes) {
  if (attributes.data) return parse_path_geometry(*attributes.data);
  return attributes.has_children ? geometry_value(element, "Data") : std::nullopt;
}

// The attribute, when present, decides alone: with fewer than six numbers it gives the default
// matrix, and no property element is looked up in its place.
Matrix render_transform(pugi::xml_node element, const PathAttributes& attributes) {
  if (attributes.transform) return parse_xaml_matrix(*attributes.transform).value_or(Matrix{});
  return attributes.has_children ? matrix_value(element, "RenderTransform") : Matrix{};
}

// Dash, cap and join are filled in whether or not the path is stroked; an unstroked path is told
// by its zero width and fully transparent colour.
StrokeStyle stroke_style(pugi::xml_node element, const PathAttributes& attributes) {
  StrokeStyle style;
  if (attributes.dash) style.dash = parse_space_comma_list(*attributes.dash);
  // The style has one cap for both ends: the start cap wins, and the end cap counts only when no
  // start cap is written.
  style.line_cap = line_cap(attributes.start_cap ? *attributes.start_cap : attributes.end_cap.value_or("Flat"));
  style.line_join = line_join(attributes.join.value_or(""));
  const auto& stroke = attributes.stroke;
  const bool stroke_element = !stroke && attributes.has_children && property_element(element, "Stroke");
  if (!stroke && !stroke_element) {
    style.width = 0;
    style.color = Color{0, 0, 0, 0};
    return style;
  }
  const auto thickness = attributes.thickness ? parse_decimal_number(*attributes.thickness) : std::nullopt;
  // A stroked path must not end up with the zero width that stands for no stroke, so "0", "-1" and
  // unreadable text all give 0.5, while "0.2" is kept.
  style.width = thickness && *thickness > 0 ? *thickness : kDefaultStrokeThickness;
  const auto color = stroke ? parse_xaml_color(*stroke) : property_brush_color(element, "Stroke");
  // A stroke whose colour cannot be read keeps its width but becomes fully transparent.
  style.color = color.value_or(Color{0, 0, 0, 0});
  return style;
}

// The key of a Fill written as "{StaticResource key}".
std::optional<std::string_view> static_resource_key(const PathAttributes& attributes) {
  if (!attributes.fill) return std::nullopt;
  const std::string_view text = trim_white_space(*attributes.fill);
  if (!text.starts_with('{') || !text.ends_with('}')) return std::nullopt;
  // "{StaticResource b0}" loses its braces and splits into "StaticResource" and "b0", the key;
  // "{}" leaves no words and gives nothing. The key is a view into the attribute's text.
  const std::vector<std::string_view> words = split_at_white_space(text.substr(1, text.size() - 2));
  if (words.size() < 2 || !equals_ignoring_ascii_case(words[0], "StaticResource")) return std::nullopt;
  return words[1];
}

// Step 1: an ImageBrush written inside Path.Fill.
std::optional<Primitive> inline_image_path(pugi::xml_node element, const PathAttributes& attributes) {
  if (!attributes.has_children) return std::nullopt;
  const pugi::xml_node brush = first_child_element(first_child_element(element, "Path.Fill"), "ImageBrush");
  if (!brush) return std::nullopt;
  const auto resource = parse_image_brush(brush);
  return resource ? image_from_brush(element, *resource) : std::nullopt;
}

// Step 2: a Fill that names a brush of the scope.
std::optional<Primitive> referenced_brush_path(pugi::xml_node element, const PathAttributes& attributes,
                                               const BrushScope& scope) {
  // Nothing is returned for a fill that is no reference or whose key the scope lacks; plain_path
  // then reads the same element and leaves such a brace-written fill out.
  const auto key = static_resource_key(attributes);
  if (!key) return std::nullopt;
  const BrushResource* brush = scope.find(*key);
  if (!brush) return std::nullopt;
  if (std::holds_alternative<ImageBrush>(*brush)) return image_from_brush(element, *brush);
  auto data = path_data(element, attributes);
  // Unlike plain_path, this reading refuses geometry without commands.
  if (!data || data->commands.empty()) return std::nullopt;
  Path path;
  path.commands = std::move(data->commands);
  path.fill_rule = data->fill_rule;
  path.stroke = stroke_style(element, attributes);
  path.layer = layer_key(attributes);
  if (const auto* gradient = std::get_if<GradientBrush>(brush)) {
    path.fill_gradient = gradient->paint;
  } else {
    // The image and gradient cases are dealt with above, so only a solid brush can be left here. A
    // further alternative in BrushResource would make std::get throw unless it gets a branch of
    // its own.
    path.fill = SolidPaint{std::get<SolidBrush>(*brush).color};
  }
  return Primitive{std::move(path)};
}

// The first gradient child decides, even if parsing it gives nothing. Without a Path.Fill element
// the node is null and has no children, so the loop does not run.
std::optional<Paint> inline_gradient(pugi::xml_node element, const PathAttributes& attributes) {
  if (!attributes.has_children) return std::nullopt;
  for (pugi::xml_node child : first_child_element(element, "Path.Fill").children()) {
    if (is_element(child, "LinearGradientBrush") || is_element(child, "RadialGradientBrush")) {
      return parse_gradient_brush(child);
    }
  }
  return std::nullopt;
}

// Step 3: the path as written, with a colour fill and an inline gradient.
std::optional<Primitive> plain_path(pugi::xml_node element, const PathAttributes& attributes) {
  auto data = path_data(element, attributes);
  if (!data) return std::nullopt;
  Path path;
  path.commands = std::move(data->commands);
  path.fill_rule = data->fill_rule;
  const auto& fill = attributes.fill;
  // A written Fill attribute, even an empty one, keeps the colour of the property element from
  // being used; text in braces is never read as a colour.
  if (fill && !fill->empty() && !fill->starts_with('{')) {
    if (const auto color = parse_xaml_color(*fill)) path.fill = SolidPaint{*color};
  } else if (!fill && attributes.has_children) {
    if (const auto color = property_brush_color(element, "Fill")) path.fill = SolidPaint{*color};
  }
  // Looked up independently of the colour above, so a path can carry both a solid fill and a
  // gradient.
  path.fill_gradient = inline_gradient(element, attributes);
  path.stroke = stroke_style(element, attributes);
  path.layer = layer_key(attributes);
  return std::optional<Primitive>(std::in_place, std::move(path));
}

// The first of the three readings that gives a primitive.
std::optional<Primitive> path_primitive(pugi::xml_node element, const PathAttributes& attributes,
                                        const BrushScope& scope) {
  // The order matters: plain_path accepts every path that has data, so if tried earlier it would
  // hide the image and the referenced brush.
  if (auto image = inline_image_path(element, attributes)) return image;
  if (auto brushed = referenced_brush_path(element, attributes, scope)) return brushed;
  return plain_path(element, attributes);
}

}  // namespace

StrokeStyle parse_stroke_style(pugi::xml_node element) { return stroke_style(element, PathAttributes(element)); }

// Gives nothing when none of the readings does; a transform alone makes no group.
std::optional<Primitive> parse_path_in_scope(pugi::xml_node element, const BrushScope& scope) {
  const PathAttributes attributes(element);
  std::optional<Primitive> path = path_primitive(element, attributes, scope);
  // A path of its own coordinate space is drawn through a group of that matrix.
  const Matrix matrix = render_transform(element, attributes);
  if (path && !is_identity(matrix)) {
    ClipGroup group;
    // The primitive is moved into the group first, because emplace below destroys what the
    // optional still holds.
    group.children.push_back(std::move(*path));
    group.matrix = matrix;
    path.emplace(std::move(group));
  }
  return path;  // one object returned on every way out, so it is built in place
}

}  // namespace tavro::dwfx
