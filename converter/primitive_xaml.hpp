#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "converter/page_resource_map.hpp"
#include "core/model/primitive.hpp"

namespace tavro::converter {

// What writing one sheet's primitives shares: its resource map, and how many placements of each image
// are written so far, since every placement paints through a brush of its own.
struct PageXamlContext {
  const PageResourceMap& resources;
  std::map<std::string, std::size_t> image_uses = {};
  // Paths, texts and images whose layer key names one of hidden_layers (through layer_refs) are left out.
  const std::map<std::string, std::string>* layer_refs = nullptr;
  std::set<std::string> hidden_layers = {};

  bool hides(const std::optional<std::string>& layer_key) const;
};

// The brush key of an image's placement: the image's key for the first, "{key}_{n}" for the n-th after.
std::string image_brush_key(const ImagePart& part, std::size_t placement);

// The FontUri a text's Glyphs element names: its font part, else its own URI, else a file named after
// its family.
std::string glyphs_font_uri(const Text& text, const PageResourceMap& resources);

// The XAML elements of one primitive, each line ending with a line feed; groups recursively, their
// children indented by four spaces a level. Empty for shapes without points or path data and for texts
// without characters.
std::string primitive_to_xaml(const Primitive& primitive, PageXamlContext& context);

}  // namespace tavro::converter
