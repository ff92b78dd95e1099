/*
 * Measures distances and areas on a sheet of a stored document and reports the sheet's scale. The
 * three handlers share on_sheet, which finds the document and sheet and passes the sheet with its
 * source format to the handler's own function. Distances and areas are computed in page units,
 * converted to millimetres and passed through finite_measure, which refuses results that are not
 * finite.
 */
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/commands/command_groups.hpp"
#include "app/commands/store_answers.hpp"
#include "app/dispatch/json_answer.hpp"
#include "app/measure/page_scale.hpp"

namespace tavro::app {
namespace {

// Runs measure on the sheet named by docId and pageIndex; measure gives the command's answer.
template <typename Measure>
CommandAnswer on_sheet(const CommandContext& context, const CommandArgs& args, Measure measure) {
  const auto index = args.get<std::uint64_t>("pageIndex");
  const auto found = context.state->get_document_sheet(args.get<std::string>("docId"), index);
  if (!found) return document_not_found();
  const auto& document = found->first;
  // A known document can still lack the sheet, so the index is tested before it is used; with 2
  // sheets, index 2 is refused. The found document stays held until measure returns, which keeps
  // the page reference valid.
  if (index >= document->pages.size()) {
    return page_not_found(index);
  }
  return measure(document->pages[index], document->source_format);
}

// Coordinates near the largest floats overflow; such a measure has no value to show.
CommandAnswer finite_measure(double millimetres, MeasureResult (*shown)(double)) {
  if (!std::isfinite(millimetres)) return CommandAnswer::of_error("Medida impossível: o resultado não é um número finito");
  return json_answer(to_json(shown(millimetres)));
}

CommandAnswer measure_distance(const CommandContext& context, const CommandArgs& args) {
  return on_sheet(context, args, [&](const Page& page, SourceFormat format) {
    const Point a{args.get<double>("x1"), args.get<double>("y1")};
    const Point b{args.get<double>("x2"), args.get<double>("y2")};
    // The scale depends on the page and on its source format. A distance of 100 page units at 0.5
    // mm per unit is shown as 50 mm.
    return finite_measure(sheet_distance(a, b) * millimetres_per_page_unit(page, format), distance_result);
  });
}

CommandAnswer measure_area(const CommandContext& context, const CommandArgs& args) {
  return on_sheet(context, args, [&](const Page& page, SourceFormat format) {
    std::vector<Point> points;
    for (const auto& [x, y] : args.get<PointPairs>("points")) points.push_back({x, y});
    const double k = millimetres_per_page_unit(page, format);
    // An area grows with the square of the scale, hence k twice: 200 square units at 0.5 mm per
    // unit are 200 * 0.5 * 0.5 = 50 square millimetres.
    return finite_measure(polygon_area(points) * k * k, area_result);
  });
}

CommandAnswer get_page_scale_factor(const CommandContext& context, const CommandArgs& args) {
  return on_sheet(context, args, [](const Page& page, SourceFormat format) {
    return json_answer(to_json(scale_factor_info(page, format)));
  });
}

}  // namespace

void register_measure_commands(CommandTable& table) {
  const ArgSpec doc{"docId", ArgKind::Text};
  const ArgSpec page{"pageIndex", ArgKind::Size};
  table.add({"measure_distance",
             {doc, page, {"x1", ArgKind::Float}, {"y1", ArgKind::Float}, {"x2", ArgKind::Float},
              {"y2", ArgKind::Float}},
             immediate(measure_distance)});
  table.add({"measure_area", {doc, page, {"points", ArgKind::PointList}}, immediate(measure_area)});
  table.add({"get_page_scale_factor", {doc, page}, immediate(get_page_scale_factor)});
}

}  // namespace tavro::app
