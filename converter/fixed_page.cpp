/*
 * Turns one sheet into FixedPage markup and stores it as a part of the package.
 * write_fixed_page_xaml writes the page start, the image brushes and an empty canvas per layer,
 * then has an XamlDevice write the drawing while walk_visible goes through the page. The text
 * leaves in pieces, which FixedPageWriter feeds straight into a deflate stream. It keeps the
 * finished part, so that an equal sheet coming next is added without another walk. The resource
 * map must be complete before any of this starts.
 */
#include "converter/fixed_page.hpp"

#include <optional>
#include <utility>

#include "converter/image_extent.hpp"
#include "converter/primitive_xaml.hpp"
#include "converter/xaml_text.hpp"
#include "core/model/page_walk.hpp"

namespace tavro::converter {
namespace {

// The page's text is handed on in pieces of about this size, so a large page is never held whole.
constexpr std::size_t kPieceBytes = 1 << 20;

// Viewport says where the picture goes before the matrix is applied, Viewbox which area of the
// picture is shown. A PNG of 300 by 150 pixels at 300 dpi gets a Viewbox of 96 by 48, whatever
// size it is placed at.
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
  out += "\" Transform=\"";
  append_matrix_xaml(out, at.matrix);
  out += "\" TileMode=\"None\"/>\n";
}

void append_image_brushes(std::string& out, const Page& page, const PageResourceMap& resources) {
  const std::vector<ImagePlacement> placements = image_placements(page);
  out += "    <Canvas.Resources>\n      <ResourceDictionary>\n";
  for (const auto& [name, part] : resources.images) {
    const Resource* resource = find_resource(page, ResourceKind::Image, name);
    const auto extent = resource ? image_extent(resource->data.span()) : std::nullopt;
    // Counted from 0 for each image name in drawing order, so that an image placed twice gets two
    // brushes under different keys.
    std::size_t placement = 0;
    for (const ImagePlacement& at : placements) {
      if (at.name == name) append_brush(out, image_brush_key(part, placement++), part.part, at, extent);
    }
  }
  out += "      </ResourceDictionary>\n    </Canvas.Resources>\n";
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
  // Hidden content is included as in write_fixed_page_xaml's own walk; with other options the
  // brushes would not cover the same images as the drawing.
  walk_visible(page, WalkOptions{.hidden_too = true}, collector);
  return std::move(collector.placements);
}

void write_fixed_page_xaml(const Page& page, const PageResourceMap& resources,
                          const std::function<void(std::string_view)>& take) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\"\n";
  out += "xmlns:x=\"http://schemas.microsoft.com/winfx/2006/xaml\"\nWidth=\"";
  append_xaml_number(out, page.width);
  out += "\" Height=\"";
  append_xaml_number(out, page.height);
  // XPS consumers require the page's language; the sheets do not say theirs.
  out += "\" xml:lang=\"und\">\n  <Canvas>\n";
  if (!resources.images.empty()) append_image_brushes(out, page, resources);
  // Every layer declared first, in the page's order and with its visibility: a reader meets the layers
  // in that order whatever content comes first.
  PageXamlContext context{resources, layer_canvas_names(page.layers)};
  for (const Layer& layer : page.layers) {
    // The names are keyed by the layer's address in page.layers, so the loop has to go by
    // reference: at() would throw for a copy.
    append_layer_canvas_start(out, context.layer_canvases.at(&layer), layer);
    out += "/>\n";
  }
  XamlDevice device(context, out, [&](std::string& text) {
    if (text.size() < kPieceBytes) return;
    // The buffer is emptied right after this call, so take must use or copy the bytes before it
    // returns.
    take(text);
    text.clear();
  });
  walk_visible(page, WalkOptions{.hidden_too = true}, device);
  out += "  </Canvas>\n</FixedPage>\n";
  take(out);
}

std::string fixed_page_xaml(const Page& page, const PageResourceMap& resources) {
  std::string text;
  write_fixed_page_xaml(page, resources, [&](std::string_view piece) { text += piece; });
  return text;
}

namespace {

// The sheet's name is not compared, as the markup does not hold it. Comparing the addresses of the
// maps first spares a full comparison when both sheets share one map.
bool same_markup(const Page& a, const PageResourceMap& a_resources, const Page& b, const PageResourceMap& b_resources) {
  return a.primitives.shares_with(b.primitives) && a.width == b.width && a.height == b.height &&
         a.layers == b.layers && a.layer_refs == b.layer_refs && a.resources == b.resources &&
         (&a_resources == &b_resources || a_resources == b_resources);
}

}  // namespace

// Only pointers to the last page and map are kept, so both must stay alive and unchanged until the
// next call. They are set after the part is finished: when deflating fails, they still belong to
// the part in last_part_.
Result<Unit, std::string> FixedPageWriter::write(const Page& page, const PageResourceMap& resources,
                                                 std::size_t page_number) {
  if (last_page_ == nullptr || !same_markup(*last_page_, *last_resources_, page, resources)) {
    DeflateStream part = PackageArchive::start_part();
    write_fixed_page_xaml(page, resources, [&](std::string_view piece) { part.append(piece); });
    auto made = PackageArchive::finish_part(std::move(part));
    if (!made) return fail(std::move(made).error());
    last_part_ = std::move(made).value();
    last_page_ = &page;
    last_resources_ = &resources;
  }
  return archive_.add("Documents/1/Pages/" + std::to_string(page_number) + ".fpage", last_part_);
}

}  // namespace tavro::converter
