/*
 * Turns page units into real lengths and areas and dresses them up with a unit and a label. The
 * page's plot scale is first brought to a usable factor, which millimetres_per_page_unit combines
 * with the paper unit where the format calls for it. Callers multiply page distances by that
 * factor, and areas by its square, before asking for a result. The unit is then picked by size,
 * and to_json writes the fields out.
 */
#include "app/measure/page_scale.hpp"

#include <cmath>

#include "core/support/plain_number.hpp"

namespace tavro::app {
namespace {

constexpr double kMillimetresPerPageUnit = 0.26458333333333334;  // 25.4 / 96

// value keeps its full precision; only the label is rounded to decimals.
MeasureResult make_result(double value, const char* unit, int decimals) {
  std::string label;
  append_fixed_number(label, value, decimals);
  label += ' ';
  label += unit;
  return {value, unit, std::move(label)};
}

}  // namespace

// A factor above 10 is taken as the N of 1:N, so 50 becomes 0.02. Values from just above 0 up to
// and including 10 are used as they are; zero, negative, infinite and NaN give 1, which keeps
// later divisions sound.
double effective_plot_scale(double plot_scale) {
  if (!std::isfinite(plot_scale) || plot_scale <= 0) return 1;
  if (plot_scale > 10) return 1 / plot_scale;
  return plot_scale;
}

double millimetres_per_paper_unit(PaperUnit unit) {
  switch (unit) {
    case PaperUnit::Millimeter: return 1;
    case PaperUnit::Centimeter: return 10;
    case PaperUnit::Meter: return 1000;
    case PaperUnit::Inch: return 25.4;
    case PaperUnit::Foot: return 304.8;
    case PaperUnit::Point: return 0.3528;
    case PaperUnit::Pixel: return 0.2646;
    // An unknown unit counts as millimetres.
    case PaperUnit::Unknown: return 1;
  }
  return 1;
}

const char* paper_unit_label(PaperUnit unit) {
  switch (unit) {
    case PaperUnit::Millimeter: return "mm";
    case PaperUnit::Centimeter: return "cm";
    case PaperUnit::Meter: return "m";
    case PaperUnit::Inch: return "inch";
    default: return "unknown";
  }
}

bool has_fixed_page_units(SourceFormat format) { return format != SourceFormat::Dwf; }

double millimetres_per_page_unit(const Page& page, SourceFormat format) {
  const double unit_mm = has_fixed_page_units(format) ? 1 : millimetres_per_paper_unit(page.paper_unit);
  // Dividing by the scale goes from paper to real size: with fixed units and a plot scale of 50,
  // 0.264583 / 0.02 is about 13.23 mm for each page unit.
  return kMillimetresPerPageUnit / effective_plot_scale(page.plot_scale) * unit_mm;
}

// The unit is chosen before rounding: 9.999 stays in mm although its label rounds to 10.00, while
// 25 becomes 2.5 cm.
MeasureResult distance_result(double mm) {
  if (mm >= 1000) return make_result(mm / 1000, "m", 2);
  if (mm >= 10) return make_result(mm / 10, "cm", 2);
  return make_result(mm, "mm", 2);
}

// The limits are 1 m² and 1 cm² in mm², so 2500 becomes 25 cm².
MeasureResult area_result(double mm2) {
  if (mm2 >= 1'000'000) return make_result(mm2 / 1'000'000, "m\u00B2", 3);
  if (mm2 >= 100) return make_result(mm2 / 100, "cm\u00B2", 2);
  return make_result(mm2, "mm\u00B2", 2);
}

double polygon_area(std::span<const Point> points) {
  if (points.size() < 3) return 0;
  // Relative to the first point, so outlines far from the origin keep their precision.
  const Point origin = points.front();
  double sum = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Point& p = points[i];
    // The modulo joins the last point to the first, so the outline need not repeat its start.
    const Point& q = points[(i + 1) % points.size()];
    // For (0,0), (2,0), (2,3) the terms are 0, 6 and 0, which gives an area of 3.
    sum += (p.x - origin.x) * (q.y - origin.y) - (q.x - origin.x) * (p.y - origin.y);
  }
  // The sign only tells the winding direction, so either order of points gives the same area.
  return std::abs(sum) * 0.5;
}

double sheet_distance(const Point& a, const Point& b) { return std::hypot(a.x - b.x, a.y - b.y); }

ScaleFactorInfo scale_factor_info(const Page& page, SourceFormat format) {
  // Sheet size on paper, so the plot scale is left out: 816 fixed units are 215.9 mm wide.
  const double unit_mm =
      has_fixed_page_units(format) ? kMillimetresPerPageUnit : millimetres_per_paper_unit(page.paper_unit);
  return {millimetres_per_page_unit(page, format), paper_unit_label(page.paper_unit), page.plot_scale,
          page.width * unit_mm, page.height * unit_mm};
}

OrderedJson to_json(const MeasureResult& result) {
  OrderedJson json;
  json["value"] = result.value;
  json["unit"] = result.unit;
  json["label"] = result.label;
  return json;
}

OrderedJson to_json(const ScaleFactorInfo& info) {
  OrderedJson json;
  json["xaml_to_mm"] = info.xaml_to_mm;
  json["paper_unit_label"] = info.paper_unit_label;
  json["paper_scale"] = info.paper_scale;
  json["width_mm"] = info.width_mm;
  json["height_mm"] = info.height_mm;
  return json;
}

}  // namespace tavro::app
