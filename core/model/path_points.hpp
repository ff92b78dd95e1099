#pragma once

#include <type_traits>
#include <variant>
#include <vector>

#include "core/model/geometry_types.hpp"

namespace tavro {

// Calls map(x, y) on every point of the path, control points included, to move it in place. An arc
// gives only its end: its radii and rotation are the caller's to carry over, or its arcs are expanded first.
template <class Map>
void map_path_points(std::vector<PathCommand>& commands, Map&& map) {
  for (PathCommand& command : commands) {
    std::visit(
        [&](auto& c) {
          using C = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<C, QuadTo>) {
            map(c.x1, c.y1);
          } else if constexpr (std::is_same_v<C, CubicTo>) {
            map(c.x1, c.y1);
            map(c.x2, c.y2);
          }
          if constexpr (!std::is_same_v<C, ClosePath>) map(c.x, c.y);
        },
        command);
  }
}

}  // namespace tavro
