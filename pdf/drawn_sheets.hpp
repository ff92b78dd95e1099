#pragma once

#include <cstddef>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/model/document.hpp"

namespace tavro::pdf {

// Whether the two sheets draw alike: equal primitives (shared, or read apart from equal content),
// read through the same layers and resources, at the same height.
bool same_drawing(const Page& a, const Page& b);

// The output pages already drawn, by the primitives they draw, so that a sheet repeating a drawing
// shows what was written for the first.
class DrawnSheets {
 public:
  using Alike = bool (*)(const Page&, const Page&);
  explicit DrawnSheets(Alike alike = same_drawing) : alike_(alike) {}

  // The earlier page that draws as the sheet does, if any.
  std::optional<std::size_t> page_drawing(const Page& sheet) const;
  // The page draws the sheet; the sheet must outlive this.
  void add(std::size_t page, const Page& sheet);

 private:
  using Drawn = std::vector<std::pair<std::size_t, const Page*>>;
  std::optional<std::size_t> alike_in(const Drawn& drawn, const Page& sheet) const;

  Alike alike_;
  std::unordered_map<const std::vector<Primitive>*, Drawn> drawn_;  // by the primitives they share
  // The first few drawings of each primitive count, for sheets whose equal primitives are not shared.
  std::unordered_map<std::size_t, Drawn> by_count_;
};

}  // namespace tavro::pdf
