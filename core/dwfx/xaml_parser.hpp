#pragma once

// Reader of fixed-page XAML: turns the elements of one page into layers and primitives.
// Nothing here fails: elements and attributes that do not fit are skipped or defaulted.

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "core/dwfx/xaml_brush_scope.hpp"
#include "core/dwfx/xaml_resources.hpp"
#include "core/model/content_budget.hpp"
#include "core/model/document.hpp"
#include "core/model/primitive.hpp"

namespace tavro::dwfx {

// A layer canvas: the name of its layer (its Tag, else its Name without "layer_") and its Name.
struct XamlLayerCanvas {
  std::string name;
  std::string canvas_name;
};

// When the element is a layer canvas (Name "layer_..." in any namespace), its layer and name.
std::optional<XamlLayerCanvas> xaml_layer_canvas(pugi::xml_node element);
// The layer name when the element is a layer canvas.
std::optional<std::string> xaml_layer_name(pugi::xml_node element);

// What a layer canvas holds: whether it shows, and its content.
struct XamlLayer {
  bool visible = true;
  std::vector<Primitive> content;
};

// A layer canvas; resources declared inside it are seen only by its content. The BrushScope forms
// let a caller that merges Canvas.Resources itself link referenced parts instead of copying them, and
// charge what they read to the document's budget, stopping at the first element it refuses.
XamlLayer parse_xaml_layer(pugi::xml_node element, const BrushDictionary& resources,
                           const ExternalDictionaries& external);
XamlLayer parse_xaml_layer(pugi::xml_node element, const BrushScope& resources, const ExternalDictionaries& external,
                           ContentBudget& budget);

// The layers of the page being read, declared by its layer canvases as they are met; canvases of one
// name and layer name are one layer, shown as the first of them says. Canvases of other names are
// other layers, even of the same layer name.
class PageLayers {
 public:
  explicit PageLayers(Page& page) : page_(page) {}
  // The key of the canvas's layer, which is added when the page has none yet.
  std::string key(const XamlLayerCanvas& canvas, bool visible);

 private:
  Page& page_;
  std::map<std::pair<std::string, std::string>, std::string> keys_;  // (canvas name, layer name) -> key
};

// A Path, Glyphs, Canvas or Image element; any other element gives nothing. With the page's layers, a
// layer canvas at any depth becomes a group of its layer (holding a clip group for the canvas's own
// transform and clip); without them it is read as a plain canvas.
std::optional<Primitive> parse_xaml_element(pugi::xml_node element, const BrushDictionary& resources,
                                            const ExternalDictionaries& external);
std::optional<Primitive> parse_xaml_element(pugi::xml_node element, const BrushScope& resources,
                                            const ExternalDictionaries& external, ContentBudget& budget,
                                            PageLayers* layers = nullptr);

// Copies the brushes of a Canvas.Resources element into target: for each ResourceDictionary, the
// referenced part's entries, then its inline brushes (BrushScope::merge_canvas_resources links instead).
void merge_canvas_resources(pugi::xml_node element, const ExternalDictionaries& external,
                            BrushDictionary& target);

// Adds every keyed brush among the element's descendants to target; the last declaration of a key wins.
void parse_resource_dictionary(pugi::xml_node element, BrushDictionary& target);

StrokeStyle parse_stroke_style(pugi::xml_node element);
std::vector<GradientStop> parse_gradient_stops(pugi::xml_node element);
// Gives a BrushResource holding an ImageBrush.
std::optional<BrushResource> parse_image_brush(pugi::xml_node element);
// The image a Path filled with an image brush shows (clipped by the path's data when it has any).
std::optional<Primitive> image_from_brush(pugi::xml_node path, const BrushResource& brush);

// Gives every Path and Text without a layer key the key, walking into groups.
void assign_layer_key(Primitive& primitive, const std::string& key);

}  // namespace tavro::dwfx
