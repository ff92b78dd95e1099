#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "core/dwfx/xaml_resources.hpp"

namespace tavro::dwfx {

// The brushes a canvas sees: the entries it declares over those of the enclosing scopes. Referenced
// dictionary parts are linked, never copied. Lookups give what merging everything into a copy of the
// parent's dictionary would give. A scope refers to its base and parent, which must outlive it.
class BrushScope {
 public:
  explicit BrushScope(const BrushDictionary& base);
  // An empty scope inside parent.
  static BrushScope nested_in(const BrushScope& parent);
  BrushScope(const BrushScope&) = delete;
  BrushScope& operator=(const BrushScope&) = delete;

  // Adds the brushes of a Canvas.Resources element: for each ResourceDictionary child, the
  // referenced part and then its inline brushes, later ones winning.
  void merge_canvas_resources(pugi::xml_node element, const ExternalDictionaries& external);

  const BrushResource* find(std::string_view key) const;

 private:
  struct Layer {
    const BrushDictionary* entries;
    std::unique_ptr<BrushDictionary> owned;  // inline brushes; null for a linked part
  };
  explicit BrushScope(const BrushScope* parent) : parent_(parent) {}
  void link_part(const BrushDictionary& part);
  BrushDictionary& inline_layer();

  std::vector<Layer> layers_;  // oldest first
  const BrushScope* parent_ = nullptr;
};

}  // namespace tavro::dwfx
