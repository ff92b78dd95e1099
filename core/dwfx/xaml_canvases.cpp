// Canvases and layers: the element dispatch, resource scopes and layer keys.
#include "core/dwfx/xaml_parser.hpp"

#include <cstddef>
#include <string>

#include "core/dwfx/xaml_attributes.hpp"
#include "core/dwfx/xaml_brush_scope.hpp"
#include "core/dwfx/xaml_document.hpp"
#include "core/dwfx/xaml_glyphs.hpp"
#include "core/dwfx/xaml_images.hpp"
#include "core/dwfx/xaml_path_data.hpp"
#include "core/dwfx/xaml_paths.hpp"
#include "core/dwfx/xaml_xml.hpp"
#include "core/model/matrix_math.hpp"
#include "core/model/page_layers.hpp"
#include "core/support/white_space.hpp"

namespace tavro::dwfx {
namespace {

// A Name must be longer than this prefix to mark a layer: "layer_" alone does not, while
// "layer_Walls" does and gives the layer name "Walls" when the canvas has no Tag.
constexpr std::string_view kLayerPrefix = "layer_";

// What reading one page's elements shares: its external dictionaries, budget and layers.
struct ReadContext {
  // Both references are borrowed for the length of one top-level call, and the budget is the
  // caller's, so charges made deep in the tree count for the siblings read later.
  const ExternalDictionaries& external;
  ContentBudget& budget;
  // Null when the caller keeps no layers; nested_canvas then treats a layer canvas like any other
  // named canvas.
  PageLayers* layers;
};

// Declared early because it and nested_canvas call each other through canvas_content.
std::optional<Primitive> element_in_scope(pugi::xml_node element, const BrushScope& scope, std::size_t depth,
                                          ReadContext& read);

// The primitives of a canvas's children; its Canvas.Resources are seen by them alone.
std::vector<Primitive> canvas_content(pugi::xml_node canvas, const BrushScope& parent, std::size_t depth,
                                      ReadContext& read) {
  const ExternalDictionaries& external = read.external;
  ContentBudget& budget = read.budget;
  BrushScope scope = BrushScope::nested_in(parent);
  std::size_t element_count = 0;
  // Resources are merged in a pass of their own before any child is read, so a path finds its
  // brush even when Canvas.Resources comes after it. The same pass counts the elements to size the
  // reservation below.
  for (pugi::xml_node child : canvas.children()) {
    if (child.type() == pugi::node_element) ++element_count;
    if (is_element(child, "Canvas.Resources")) scope.merge_canvas_resources(child, external);
  }
  std::vector<Primitive> content;
  content.reserve(element_count);
  for (pugi::xml_node child : canvas.children()) {
    // A full budget ends the loop but keeps what was read so far, so the caller gets a shortened
    // canvas and not an error.
    if (budget.sheet_full()) break;
    if (child.type() != pugi::node_element || is_element(child, "Canvas.Resources")) continue;
    if (auto primitive = element_in_scope(child, scope, depth + 1, read)) {
      content.push_back(std::move(*primitive));
    }
  }
  return content;
}

// Only the exact words "Hidden" and "Collapsed", after trimming, hide a canvas; a missing
// attribute or another spelling such as "hidden" leaves it shown.
bool shows(pugi::xml_node canvas) {
  const auto visibility = attribute(canvas, "Visibility");
  const std::string_view state = visibility ? trim_white_space(*visibility) : std::string_view();
  return state != "Hidden" && state != "Collapsed";
}

std::optional<Primitive> nested_canvas(pugi::xml_node element, const BrushScope& scope, std::size_t depth,
                                       ReadContext& read) {
  // The key is asked for before the children are read, which fixes the order of layers: an outer
  // layer canvas is registered ahead of those nested in it, and its visibility is the one kept if
  // the same layer turns up again inside.
  const auto layer_canvas = read.layers ? xaml_layer_canvas(element) : std::nullopt;
  // Declared even when empty: the layer exists on the page.
  const std::string layer_key = layer_canvas ? read.layers->key(*layer_canvas, shows(element)) : std::string();
  ClipGroup group;
  group.children = canvas_content(element, scope, depth, read);
  // Nothing is drawn or charged for an empty canvas, though its layer, if it has one, has been
  // added above.
  if (group.children.empty()) return std::nullopt;
  read.budget.charge(sizeof(Primitive));  // the children are charged already
  group.matrix = matrix_value(element, "RenderTransform");
  // A Clip that gives no commands leaves group.clip unset, so the canvas is drawn unclipped.
  if (auto clip = geometry_value(element, "Clip"); clip && !clip->commands.empty()) {
    group.clip = std::move(clip->commands);
    group.clip_rule = clip->fill_rule;
  }
  // A layer canvas becomes a Group carrying the key. The clip group is kept inside it only when it
  // has a clip or a transform to apply; otherwise the children move straight into the Group and
  // one level, with its charge, is saved.
  if (layer_canvas) {
    Group run{{}, Matrix{}, layer_key};
    if (group.clip || !is_identity(group.matrix)) {
      read.budget.charge(sizeof(Primitive));
      run.children.push_back(std::move(group));
    } else {
      run.children = std::move(group.children);
    }
    return Primitive{std::move(run)};
  }
  // The Name of a plain canvas serves as layer key for the paths and texts below it that have
  // none. Inner canvases have finished by now, so with Canvas "a" holding Canvas "b", a path in
  // "b" keeps "b".
  if (const auto name = attribute(element, "Name")) {
    const std::string key(*name);
    for (Primitive& child : group.children) assign_layer_key(child, key);
  }
  return Primitive{std::move(group)};
}

// The primitive of a Path, Glyphs or Image element, when the budget takes it.
std::optional<Primitive> charged_leaf(pugi::xml_node element, std::string_view name, const BrushScope& scope,
                                      ContentBudget& budget) {
  // Initialised and returned as one object, so no primitive is moved on the way.
  std::optional<Primitive> leaf = name == "Path"     ? parse_path_in_scope(element, scope)
                                  : name == "Glyphs" ? parse_glyphs(element)
                                  : name == "Image"  ? parse_image_element(element)
                                                     : std::optional<Primitive>();
  // The charge needs the finished primitive, so a refused one is built first and then dropped;
  // canvas_content goes on to the next sibling unless the sheet is full.
  if (leaf && !budget.charge(*leaf)) leaf.reset();
  return leaf;
}

// Picks the reader by element name: a Canvas recurses and everything else goes to charged_leaf,
// which gives nothing for names it does not know. Depth is 0 for the caller's element and grows by
// one per canvas, so a canvas at depth 255 is still read and one at 256 is dropped with its
// content.
std::optional<Primitive> element_in_scope(pugi::xml_node element, const BrushScope& scope, std::size_t depth,
                                          ReadContext& read) {
  if (element.type() != pugi::node_element) return std::nullopt;
  const std::string_view name = xml_local_name(element.name());
  // Checked before going down a level, so a tree that escaped the parse cap cannot exhaust the stack.
  if (name == "Canvas") return depth < kMaxXmlDepth ? nested_canvas(element, scope, depth, read) : std::nullopt;
  return charged_leaf(element, name, scope, read.budget);
}

}  // namespace

std::optional<XamlLayerCanvas> xaml_layer_canvas(pugi::xml_node element) {
  if (!is_element(element, "Canvas")) return std::nullopt;
  std::optional<std::string_view> canvas_name;
  // The attributes are walked by local name so that a prefixed Name, such as x:Name, counts too.
  // If several qualify, the last one wins; a Name without the prefix does not displace one found
  // before it.
  for (pugi::xml_attribute a : element.attributes()) {
    const std::string_view value = a.value();
    if (xml_local_name(a.name()) == "Name" && value.starts_with(kLayerPrefix) && value.size() > kLayerPrefix.size()) {
      canvas_name = value;
    }
  }
  if (!canvas_name) return std::nullopt;
  // An empty Tag counts as missing. Name "layer_3" with Tag "Roof" gives the layer "Roof", and
  // with Tag "" the layer "3"; canvas_name is "layer_3" both times.
  const auto tag = attribute(element, "Tag");
  const std::string_view name = tag && !tag->empty() ? *tag : canvas_name->substr(kLayerPrefix.size());
  return XamlLayerCanvas{std::string(name), std::string(*canvas_name)};
}

std::optional<std::string> xaml_layer_name(pugi::xml_node element) {
  auto canvas = xaml_layer_canvas(element);
  if (!canvas) return std::nullopt;
  return std::move(canvas->name);
}

XamlLayer parse_xaml_layer(pugi::xml_node element, const BrushDictionary& resources,
                           const ExternalDictionaries& external) {
  // The budget lives for this call only, so nothing is added up across calls; callers that need
  // one limit for a whole document use the other form.
  ContentBudget budget;
  return parse_xaml_layer(element, BrushScope(resources), external, budget);
}

XamlLayer parse_xaml_layer(pugi::xml_node element, const BrushScope& resources, const ExternalDictionaries& external,
                           ContentBudget& budget) {
  // Without page layers, a layer canvas nested in this one is read as a plain canvas, and its full
  // Name, prefix included, becomes the key of its paths and texts.
  ReadContext read{external, budget, nullptr};
  // The primitives come back in the canvas's own coordinates: its RenderTransform and Clip are not
  // read here.
  return XamlLayer{shows(element), canvas_content(element, resources, 0, read)};
}

std::string PageLayers::key(const XamlLayerCanvas& canvas, bool visible) {
  // Both names form the identity, so "layer_1" and "layer_2" with the same Tag "Walls" stay two
  // layers.
  auto identity = std::make_pair(canvas.canvas_name, canvas.name);
  const auto found = keys_.find(identity);
  // A known layer is returned as it stands and the visible argument is ignored: a second canvas
  // that is hidden does not hide a layer first declared as shown.
  if (found != keys_.end()) return found->second;
  // The key is whatever add_layer returns, so it must be remembered here; it cannot be worked out
  // again from the names.
  std::string key = add_layer(page_, Layer{canvas.name, std::nullopt, visible});
  keys_.emplace(std::move(identity), key);
  return key;
}

std::optional<Primitive> parse_xaml_element(pugi::xml_node element, const BrushDictionary& resources,
                                            const ExternalDictionaries& external) {
  ContentBudget budget;
  return parse_xaml_element(element, BrushScope(resources), external, budget);
}

std::optional<Primitive> parse_xaml_element(pugi::xml_node element, const BrushScope& resources,
                                            const ExternalDictionaries& external, ContentBudget& budget,
                                            PageLayers* layers) {
  // Here layers may be set, and then the element itself, not only its descendants, can become a
  // layer group.
  ReadContext read{external, budget, layers};
  return element_in_scope(element, resources, 0, read);
}

void assign_layer_key(Primitive& primitive, const std::string& key) {
  visit_unboxed(
      [&](auto& p) {
        using T = std::decay_t<decltype(p)>;
        // A key already present is kept, which makes the order of calls matter: nested_canvas
        // calls this from the innermost canvas outwards, so the nearest name wins. Primitives of
        // other kinds, such as images, are left as they are.
        if constexpr (std::is_same_v<T, Path> || std::is_same_v<T, Text>) {
          if (!p.layer) p.layer = key;
        } else if constexpr (std::is_same_v<T, ClipGroup> || std::is_same_v<T, Group>) {
          for (Primitive& child : p.children) assign_layer_key(child, key);
        }
      },
      primitive);
}

}  // namespace tavro::dwfx
