/*
 * Checks how page-unit distances and areas become millimetres, labels and JSON. The sheets come
 * from one small builder, so each case differs from the defaults only in what it is about.
 * Conversion runs in one direction: the stored plot scale is made effective, the effective scale
 * and the source format give millimetres per page unit, and the measured length times that factor
 * picks its own unit and label. The tests share no state and can run in any order.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "app/measure/page_scale.hpp"

namespace tavro::app {
namespace {

// Fields not given here keep the Page defaults; the JSON test below relies on the default size of
// 841 by 594.
Page sheet(double plot_scale, PaperUnit unit = PaperUnit::Millimeter) {
  Page page;
  page.plot_scale = plot_scale;
  page.paper_unit = unit;
  return page;
}

TEST(PageScale, EffectivePlotScale) {
  const double inf = std::numeric_limits<double>::infinity();
  // Values up to and including 10 stay as they are and larger ones are inverted, so 10 gives 10
  // but 100 gives 0.01. Zero, negative and non-finite values fall back to 1, which keeps later
  // divisions finite.
  const std::pair<double, double> cases[] = {{1, 1},   {10, 10}, {10.5, 1 / 10.5}, {100, 0.01},
                                             {0, 1},   {-2, 1},  {inf, 1},         {std::nan(""), 1},
                                             {0.5, 0.5}};
  for (const auto& [stored, effective] : cases) EXPECT_DOUBLE_EQ(effective_plot_scale(stored), effective) << stored;
}

TEST(PageScale, DistanceLabelsPickTheUnit) {
  const Page plain = sheet(1);
  const MeasureResult small = distance_result(5 * millimetres_per_page_unit(plain, SourceFormat::Dwf));
  EXPECT_DOUBLE_EQ(small.value, 1.3229166666666667);
  EXPECT_EQ(small.unit, "mm");
  EXPECT_EQ(small.label, "1.32 mm");
  // Stored 100 becomes 0.01, so one page unit is 0.264583 / 0.01 = 26.4583 mm, and 96 of them are
  // 2540 mm.
  EXPECT_EQ(distance_result(96 * millimetres_per_page_unit(sheet(100), SourceFormat::Dwf)).label, "2.54 m");
  EXPECT_EQ(distance_result(1000).label, "1.00 m");
  EXPECT_EQ(distance_result(10).label, "1.00 cm");
  // The unit is picked from the unrounded value: 9.999 is below 10, so it stays in millimetres
  // although its label rounds to 10.00.
  EXPECT_EQ(distance_result(9.999).label, "10.00 mm");
}

TEST(PageScale, AreaLabelsAndShoelace) {
  EXPECT_EQ(area_result(polygon_area({})).label, "0.00 mm\u00B2");
  const Point two[] = {{0, 0}, {5, 5}};
  // Fewer than three points enclose nothing and must give zero, as the empty list above does.
  EXPECT_EQ(polygon_area(two), 0);
  const Point square[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const Point reversed[] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  // A closing point equal to the first adds an edge of zero length, so it must not change the
  // area.
  const Point repeated[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
  EXPECT_EQ(polygon_area(square), 1);
  EXPECT_EQ(polygon_area(reversed), 1);
  EXPECT_EQ(polygon_area(repeated), 1);
  // Square metres carry three decimals, the smaller area units two.
  EXPECT_EQ(area_result(1'000'000).label, "1.000 m\u00B2");
  EXPECT_EQ(area_result(123.456).label, "1.23 cm\u00B2");
  EXPECT_EQ(area_result(99).unit, "mm\u00B2");
}

TEST(PageScale, ScaleFactorInfo) {
  Page inches = sheet(1, PaperUnit::Inch);
  inches.width = 10;
  inches.height = 20;
  const ScaleFactorInfo info = scale_factor_info(inches, SourceFormat::Dwf);
  EXPECT_DOUBLE_EQ(info.width_mm, 254);
  EXPECT_DOUBLE_EQ(info.height_mm, 508);
  EXPECT_EQ(info.paper_unit_label, "inch");
  // For this format the paper unit enters the factor: 25.4 mm per inch times 0.264583 gives
  // 6.7204.
  EXPECT_DOUBLE_EQ(info.xaml_to_mm, 6.720416666666666);

  const ScaleFactorInfo hundred = scale_factor_info(sheet(100), SourceFormat::Dwf);
  EXPECT_DOUBLE_EQ(hundred.xaml_to_mm, 26.458333333333332);
  // The stored scale is reported, not the effective 0.01 used for the factor.
  EXPECT_EQ(hundred.paper_scale, 100);
  for (PaperUnit unit : {PaperUnit::Foot, PaperUnit::Point, PaperUnit::Pixel, PaperUnit::Unknown}) {
    EXPECT_EQ(scale_factor_info(sheet(1, unit), SourceFormat::Dwf).paper_unit_label, "unknown");
  }
  EXPECT_DOUBLE_EQ(scale_factor_info(sheet(1, PaperUnit::Foot), SourceFormat::Dwf).xaml_to_mm, 0.26458333333333334 * 304.8);
}

// Whatever the paper unit says, a DWFx or PDF sheet's page unit is 1/96 inch: measuring its full width
// at plot scale 1 gives its width in millimetres, and the paper unit only names the label.
TEST(PageScale, FixedPageUnitsOfDwfxAndPdfSheets) {
  for (SourceFormat format : {SourceFormat::Dwfx, SourceFormat::Pdf}) {
    for (PaperUnit unit : {PaperUnit::Millimeter, PaperUnit::Centimeter, PaperUnit::Meter, PaperUnit::Inch,
                           PaperUnit::Foot, PaperUnit::Point, PaperUnit::Pixel, PaperUnit::Unknown}) {
      Page page = sheet(1, unit);
      page.width = 3178;
      page.height = 2245;
      const ScaleFactorInfo info = scale_factor_info(page, format);
      EXPECT_DOUBLE_EQ(info.xaml_to_mm, 0.26458333333333334);
      EXPECT_DOUBLE_EQ(info.width_mm, page.width * info.xaml_to_mm);
      EXPECT_DOUBLE_EQ(info.height_mm, page.height * info.xaml_to_mm);
      EXPECT_EQ(info.paper_unit_label, paper_unit_label(unit));
      // Measures the way a user would, from edge to edge: 3178 units times 0.264583 is about
      // 840.85 mm.
      const double across = sheet_distance({0, 0}, {page.width, 0}) * millimetres_per_page_unit(page, format);
      EXPECT_DOUBLE_EQ(across, info.width_mm);
    }
    // The plot scale still counts for these formats; only the 25.4 of the inch is left out.
    EXPECT_DOUBLE_EQ(scale_factor_info(sheet(100, PaperUnit::Inch), format).xaml_to_mm, 26.458333333333332);
  }
}

TEST(PageScale, FarAndHugeCoordinatesKeepTheirMeasure) {
  // Products of these coordinates are near 1.44e18, where neighbouring doubles lie 256 apart, so a
  // shoelace sum over the raw values would lose an area of 100.
  const Point far[] = {{1.2e9, 1.2e9}, {1.2e9 + 10, 1.2e9}, {1.2e9 + 10, 1.2e9 + 10}, {1.2e9, 1.2e9 + 10}};
  EXPECT_DOUBLE_EQ(polygon_area(far), 100);
  // Squaring 1e200 overflows a double, so the distance can't be a plain root of summed squares.
  EXPECT_DOUBLE_EQ(sheet_distance({1e200, 0}, {0, 0}), 1e200);
  EXPECT_DOUBLE_EQ(sheet_distance({0, 3e200}, {4e200, 0}), 5e200);
}

TEST(PageScale, NonFiniteNumbersAreWrittenAsNull) {
  // The factor is finite because an infinite scale counts as 1; the stored scale is still
  // infinite, and JSON has no number for it.
  const ScaleFactorInfo info = scale_factor_info(sheet(std::numeric_limits<double>::infinity()), SourceFormat::Dwf);
  EXPECT_EQ(dump_json(to_json(info)),
            R"({"xaml_to_mm":0.26458333333333334,"paper_unit_label":"mm","paper_scale":null,)"
            R"("width_mm":841.0,"height_mm":594.0})");
  EXPECT_EQ(dump_json(to_json(MeasureResult{std::nan(""), "mm", "nan mm"})),
            R"({"value":null,"unit":"mm","label":"nan mm"})");
}

}  // namespace
}  // namespace tavro::app
