#pragma once

namespace tavro {

// What an SVG of a sheet draws besides shapes: the rasterizer draws text it cannot outline one thread at a time.
struct SvgContent {
  bool text = false;
  bool images = false;
};

}  // namespace tavro
