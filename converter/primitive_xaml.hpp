#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "converter/page_resource_map.hpp"
#include "core/model/page_walk.hpp"

namespace tavro::converter {

// What writing one sheet's primitives shares: its resource map, the name of each of its layers'
// canvases, and how many placements of each image are written so far, since every placement paints
// through a brush of its own.
struct PageXamlContext {
  const PageResourceMap& resources;
  std::unordered_map<const Layer*, std::string> layer_canvases = {};
  std::map<std::string, std::size_t> image_uses = {};
};

// The x:Name of each layer's canvas: "layer_" and the layer's name as XAML names take it; a layer named
// as an earlier one of the page gets "_2" (or the next number no other canvas has) after that, so that
// the page read back keeps the two layers apart.
std::unordered_map<const Layer*, std::string> layer_canvas_names(const std::vector<Layer>& layers);

// FixedPage elements of what the walker gives, each line ending with a line feed: a group as a nested
// canvas with its children indented four spaces a level, a run of layer content inside a canvas of
// each of its layers (the content as it comes). Walked with hidden content too: a hidden layer's
// canvas is written hidden. Shapes without points or path data and texts without characters give
// nothing.
class XamlDevice : public Device {
 public:
  // `top_level_written`, when given, is called with the page's text after each element written, and
  // may take that text away: the children of open groups join it in whole lines once they are large.
  XamlDevice(PageXamlContext& context, std::string& out, std::function<void(std::string&)> top_level_written = {})
      : context_(context), page_out_(out), top_level_written_(std::move(top_level_written)) {}

  void shape(const Shape& shape, const Matrix&) override;
  void text(const Text& text, const Matrix& text_matrix, const Matrix&) override;
  void image(const Image& image, const Matrix&) override;
  void begin_group(const GroupEntry& group, const Matrix&) override;
  void end_group(const GroupEntry&) override;
  void begin_layer(const LayerRun& run) override;
  void end_layer(const LayerRun& run) override;
  // A long list is written in parts on the pool and joined here in order.
  bool walk_ranges(const ListRanges& list) override;

 private:
  class Part;

  // Where a part's text opens or closes a run of layer content at its bounds: the walk of a range cuts
  // a run that goes on past them, which the join makes whole again.
  struct RunCut {
    std::vector<const Layer*> layers;
    std::size_t at = 0;  // where the text after the opening starts, or the closing's text
  };

  // Every call but begin_layer's starts with this.
  void drawing();

  // The children's text of each open group, indented into its parent when the group ends (or before, in
  // whole lines, once the text is large).
  std::string& out() { return groups_.empty() ? page_out_ : groups_.back(); }
  std::string& parent_of(std::size_t group) { return group == 0 ? page_out_ : groups_[group - 1]; }
  void written();

  PageXamlContext& context_;
  std::string& page_out_;
  std::vector<std::string> groups_;
  std::function<void(std::string&)> top_level_written_;
  // Of a part's device: it writes its lists whole; whether images, which number their placements in
  // walk order, may be written (else the part is not whole), and how its text begins and ends.
  bool part_ = false;
  bool images_ = true;
  bool whole_ = true;
  bool began_ = false;
  std::optional<RunCut> opening_, closing_;
};

// The start of a layer's canvas of that name, up to the Visibility value's closing quote.
void append_layer_canvas_start(std::string& out, const std::string& canvas_name, const Layer& layer);

// The brush key of an image's placement: the image's key for the first, "{key}_{n}" for the n-th after.
std::string image_brush_key(const ImagePart& part, std::size_t placement);

// The FontUri a text's Glyphs element names: its font part, else its family's fallback font part;
// nothing when the package holds no font for it.
std::optional<std::string> glyphs_font_uri(const Text& text, const PageResourceMap& resources);

// The XAML elements of one primitive as the device writes it on a page of its own.
std::string primitive_to_xaml(const Primitive& primitive, PageXamlContext& context);

}  // namespace tavro::converter
