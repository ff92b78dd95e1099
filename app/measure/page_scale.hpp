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
// Millimetres one page unit of the sheet stands for.
double millimetres_per_page_unit(const Page& page);

struct MeasureResult {
  double value = 0;
  std::string unit;
  std::string label;
};

MeasureResult distance_result(double millimetres);
MeasureResult area_result(double square_millimetres);
// Shoelace area of the closed outline through the points; 0 below three points.
double polygon_area(std::span<const Point> points);

struct ScaleFactorInfo {
  double xaml_to_mm = 0;
  std::string paper_unit_label;
  double paper_scale = 0;
  double width_mm = 0;
  double height_mm = 0;
};

ScaleFactorInfo scale_factor_info(const Page& page);

OrderedJson to_json(const MeasureResult& result);
OrderedJson to_json(const ScaleFactorInfo& info);

}  // namespace tavro::app
