#include "core/svg/stroke_svg.hpp"

#include <cmath>

#include "core/support/plain_number.hpp"

namespace tavro::svg {
namespace {

// Width 0 is a hairline by name; thin widths are drawn as hairlines too.
bool is_hairline(const StrokeStyle& stroke, double stroke_scale) {
  if (stroke.width == 0) return stroke.color.a > 0;
  return stroke.width > 0 && std::abs(stroke_scale) * stroke.width <= 1;
}

}  // namespace

double stroke_width(const StrokeStyle& stroke, double stroke_scale, bool raster) {
  if (!is_hairline(stroke, stroke_scale)) return stroke.width;
  if (!raster) return 0.5;
  // One device unit (a pixel of the raster) wide whatever the groups' scale, also when they shrink (a
  // plain 1 would then be thinner than a device unit and vanish from the raster).
  const double scale = std::abs(stroke_scale);
  return scale > 0 && std::isfinite(scale) ? 1 / scale : 1;
}

void stroke_attrs(std::string& out, const StrokeStyle& stroke, double stroke_scale, bool raster) {
  // A non-scaling stroke takes its dashes in screen units too; a dashed hairline keeps its dashes in
  // the drawing's units, so that centre lines look the same at every size.
  if (!raster && is_hairline(stroke, stroke_scale) && stroke.dash.empty()) {
    out += " vector-effect=\"non-scaling-stroke\"";
  }
  if (!stroke.dash.empty()) {
    out += " stroke-dasharray=\"";
    for (std::size_t i = 0; i < stroke.dash.size(); ++i) {
      if (i > 0) out += ',';
      append_plain_number(out, stroke.dash[i]);
    }
    out += '"';
  }
  if (stroke.line_cap == LineCap::Round) out += " stroke-linecap=\"round\"";
  else if (stroke.line_cap == LineCap::Square) out += " stroke-linecap=\"square\"";
  if (stroke.line_join == LineJoin::Round) out += " stroke-linejoin=\"round\"";
  else if (stroke.line_join == LineJoin::Bevel) out += " stroke-linejoin=\"bevel\"";
}

}  // namespace tavro::svg
