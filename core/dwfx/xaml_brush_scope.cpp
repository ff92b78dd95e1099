#include "core/dwfx/xaml_brush_scope.hpp"

#include <algorithm>
#include <utility>

#include "core/dwfx/xaml_brushes.hpp"
#include "core/dwfx/xaml_parser.hpp"
#include "core/dwfx/xaml_xml.hpp"

namespace tavro::dwfx {
namespace {

// Older and newer inline brushes as one dictionary, the newer winning; the smaller side is moved.
std::unique_ptr<BrushDictionary> combine(std::unique_ptr<BrushDictionary> older, std::unique_ptr<BrushDictionary> newer) {
  if (older->size() >= newer->size()) {
    for (auto& [key, value] : *newer) older->insert_or_assign(key, std::move(value));
    return older;
  }
  for (auto& [key, value] : *older) newer->try_emplace(key, std::move(value));
  return newer;
}

}  // namespace

BrushScope::BrushScope(const BrushDictionary& base) { layers_.push_back({&base, nullptr}); }

BrushScope BrushScope::nested_in(const BrushScope& parent) { return BrushScope(&parent); }

void BrushScope::link_part(const BrushDictionary& part) {
  // A part linked again hides all of its earlier link, which can go; the inline layers on either
  // side of it then touch and become one, so the layers stay fewer than twice the parts linked.
  const auto earlier = std::find_if(layers_.begin(), layers_.end(),
                                    [&](const Layer& layer) { return !layer.owned && layer.entries == &part; });
  if (earlier != layers_.end()) {
    const auto at = layers_.erase(earlier);
    if (at != layers_.begin() && at != layers_.end() && std::prev(at)->owned && at->owned) {
      auto merged = combine(std::move(std::prev(at)->owned), std::move(at->owned));
      std::prev(at)->entries = merged.get();
      std::prev(at)->owned = std::move(merged);
      layers_.erase(at);
    }
  }
  layers_.push_back({&part, nullptr});
}

BrushDictionary& BrushScope::inline_layer() {
  if (layers_.empty() || !layers_.back().owned) {
    auto owned = std::make_unique<BrushDictionary>();
    const BrushDictionary* entries = owned.get();
    layers_.push_back({entries, std::move(owned)});
  }
  return *layers_.back().owned;
}

void BrushScope::merge_canvas_resources(pugi::xml_node element, const ExternalDictionaries& external) {
  for (pugi::xml_node child : element.children()) {
    if (!is_element(child, "ResourceDictionary")) continue;
    if (const auto source = attribute(child, "Source")) {
      if (const BrushDictionary* part = find_external_dictionary(external, *source)) link_part(*part);
    }
    BrushDictionary brushes;
    parse_resource_dictionary(child, brushes);
    if (brushes.empty()) continue;
    BrushDictionary& layer = inline_layer();
    for (auto& [key, value] : brushes) layer.insert_or_assign(key, std::move(value));
  }
}

const BrushResource* BrushScope::find(std::string_view key) const {
  for (const BrushScope* scope = this; scope; scope = scope->parent_) {
    for (auto layer = scope->layers_.rbegin(); layer != scope->layers_.rend(); ++layer) {
      const auto found = layer->entries->find(key);
      if (found != layer->entries->end()) return &found->second;
    }
  }
  return nullptr;
}

}  // namespace tavro::dwfx
