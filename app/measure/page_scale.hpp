#pragma once

#include <span>
#include <string>

#include "core/model/document.hpp"
#include "core/support/json.hpp"

namespace tavro::app {

// The plot scale used for measuring: implausible scales fall back to 1, scales above 10 are inverted.
double effective_plot_scale(double plot_scale);
double millimetres_per_paper_unit(PaperUnit unit);
const char* paper_unit_label(PaperUnit unit);
// DWFx and PDF sheets are laid out in 1/96 inch whatever their paper unit, which then only names the
// label; W2D and raster sheets of DWF files are laid out in their paper unit.
bool has_fixed_page_units(SourceFormat format);
// Millimetres one page unit of the sheet, from a file of the given format, stands for.
double millimetres_per_page_unit(const Page& page, SourceFormat format);

struct MeasureResult {
  double value = 0;
  std::string unit;
  std::string label;
};

MeasureResult distance_result(double millimetres);
MeasureResult area_result(double square_millimetres);
// Page units between the points, without overflow on large finite coordinates.
double sheet_distance(const Point& a, const Point& b);
// Shoelace area of the closed outline through the points; 0 below three points.
double polygon_area(std::span<const Point> points);

struct ScaleFactorInfo {
  double xaml_to_mm = 0;
  std::string paper_unit_label;
  double paper_scale = 0;
  double width_mm = 0;
  double height_mm = 0;
};

ScaleFactorInfo scale_factor_info(const Page& page, SourceFormat format);

OrderedJson to_json(const MeasureResult& result);
OrderedJson to_json(const ScaleFactorInfo& info);

}  // namespace tavro::app
