#include "converter/fixed_page.hpp"

#include <optional>
#include <set>
#include <utility>

#include "converter/image_extent.hpp"
#include "converter/primitive_xaml.hpp"
#include "converter/xaml_text.hpp"
#include "core/geometry/layer_visibility.hpp"
#include "core/model/page_walk.hpp"

namespace tavro::converter {
namespace {

void append_brush(std::string& out, const std::string& key, const std::string& part, const ImagePlacement& at,
                  const std::optional<ImageExtent>& extent) {
  const auto numbers = [&](std::initializer_list<double> values) {
    bool first = true;
    for (const double value : values) {
      if (!first) out += ',';
      append_xaml_number(out, value);
      first = false;
    }
  };
  out += "        <ImageBrush x:Key=\"" + key + "\" ImageSource=\"/";
  append_xml_escaped(out, part);
  out += "\" ViewportUnits=\"Absolute\" Viewport=\"";
  numbers({at.x, at.y, at.width, at.height});
  // The whole picture: its extent where the header tells it, else the placement's size.
  out += "\" ViewboxUnits=\"Absolute\" Viewbox=\"";
  numbers({0, 0, extent ? extent->width : at.width, extent ? extent->height : at.height});
  out += "\" Transform=\"" + matrix_to_xaml(at.matrix) + "\" TileMode=\"None\"/>\n";
}

void append_image_brushes(std::string& out, const Page& page, const PageResourceMap& resources) {
  const std::vector<ImagePlacement> placements = image_placements(page);
  out += "    <Canvas.Resources>\n      <ResourceDictionary>\n";
  for (const auto& [name, part] : resources.images) {
    const Resource* resource = find_resource(page, ResourceKind::Image, name);
    const auto extent = resource ? image_extent(resource->data.span()) : std::nullopt;
    std::size_t placement = 0;
    for (const ImagePlacement& at : placements) {
      if (at.name == name) append_brush(out, image_brush_key(part, placement++), part.part, at, extent);
    }
  }
  out += "      </ResourceDictionary>\n    </Canvas.Resources>\n";
}

void open_layer(std::string& out, const std::string& name, bool visible) {
  out += "    <Canvas x:Name=\"layer_" + xaml_name(name) + "\" Tag=\"";
  append_xml_attribute(out, name);
  out += "\" Visibility=\"";
  out += visible ? "Visible" : "Hidden";
}

void append_layer(std::string& out, const Layer& layer, PageXamlContext& context) {
  open_layer(out, layer.name, layer.visible);
  if (layer.primitives.empty()) {
    out += "\"/>\n";
    return;
  }
  out += "\">\n";
  for (const Primitive& primitive : layer.primitives) out += primitive_to_xaml(primitive, context);
  out += "    </Canvas>\n";
}

// The hidden layer a top-level primitive's own layer key puts it in, if any.
std::optional<std::string> hiding_layer_of(const Primitive& primitive, const Page& page,
                                           const std::set<std::string>& hidden) {
  return std::visit(
      [&](const auto& p) -> std::optional<std::string> {
        if constexpr (requires { p.layer; }) return hiding_layer_name(p.layer, page.layer_refs, hidden);
        return std::nullopt;
      },
      primitive.base());
}

// The page's own primitives in order. Runs of those that a hidden layer key holds go into a hidden
// canvas of that layer, so a re-opened file keeps them hidden and in place; the names of the layers
// so written are added to written_layers.
void append_page_primitives(std::string& out, const Page& page, PageXamlContext& context,
                            std::set<std::string>& written_layers) {
  std::optional<std::string> open;
  const auto close = [&] {
    if (open) out += "    </Canvas>\n";
    open.reset();
  };
  for (const Primitive& primitive : page.primitives) {
    const auto hiding = hiding_layer_of(primitive, page, context.hidden_layers);
    if (hiding != open) {
      close();
      if (hiding) {
        open_layer(out, *hiding, false);
        out += "\">\n";
        written_layers.insert(*hiding);
        open = hiding;
      }
    }
    if (!hiding) {
      out += primitive_to_xaml(primitive, context);
      continue;
    }
    // Written whole inside its hidden canvas.
    const auto* layer_refs = std::exchange(context.layer_refs, nullptr);
    out += primitive_to_xaml(primitive, context);
    context.layer_refs = layer_refs;
  }
  close();
}

}  // namespace

std::vector<ImagePlacement> image_placements(const Page& page) {
  class Collector : public Device {
   public:
    void image(const Image& image, const Matrix&) override {
      if (!image.name.empty()) placements.push_back({image.name, image.x, image.y, image.width, image.height, image.matrix});
    }
    std::vector<ImagePlacement> placements;
  } collector;
  walk_visible(page, WalkOptions{.hidden_too = true}, collector);
  return std::move(collector.placements);
}

std::string fixed_page_xaml(const Page& page, const PageResourceMap& resources) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\"\n";
  out += "xmlns:x=\"http://schemas.microsoft.com/winfx/2006/xaml\"\nWidth=\"";
  append_xaml_number(out, page.width);
  out += "\" Height=\"";
  append_xaml_number(out, page.height);
  // XPS consumers require the page's language; the sheets do not say theirs.
  out += "\" xml:lang=\"und\">\n  <Canvas>\n";
  if (!resources.images.empty()) append_image_brushes(out, page, resources);
  PageXamlContext context{resources, {}, &page.layer_refs, hidden_layer_names(page)};
  std::set<std::string> written_layers;
  append_page_primitives(out, page, context, written_layers);
  for (const Layer& layer : page.layers) {
    // A layer already written with its keyed content is not declared a second time.
    if (layer.primitives.empty() && written_layers.contains(layer.name)) continue;
    append_layer(out, layer, context);
  }
  out += "  </Canvas>\n</FixedPage>\n";
  return out;
}

Result<Unit, std::string> write_fixed_page(PackageArchive& archive, const Page& page,
                                           const PageResourceMap& resources, std::size_t page_number) {
  const std::string text = fixed_page_xaml(page, resources);
  return archive.add("Documents/1/Pages/" + std::to_string(page_number) + ".fpage", text);
}

}  // namespace tavro::converter
