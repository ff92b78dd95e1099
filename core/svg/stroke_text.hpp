#pragma once

#include <string>

#include "core/model/geometry_types.hpp"

namespace tavro::svg {

// The stroke attributes of the last style written, kept since a drawing gives most shapes the same
// stroke: formatted again only when the style or the stroke scale differs in any bit.
class StrokeText {
 public:
  explicit StrokeText(bool raster) : raster_(raster) {}

  void set(const StrokeStyle& style, double stroke_scale);
  // ` stroke="…" stroke-width="…"`
  const std::string& head() const { return head_; }
  // The attributes stroke_attrs writes, then " />".
  const std::string& tail() const { return tail_; }

 private:
  bool raster_;
  bool set_ = false;
  StrokeStyle style_;
  double stroke_scale_ = 0;
  std::string head_, tail_;
};

}  // namespace tavro::svg
