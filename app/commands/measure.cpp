#include "app/commands/command_groups.hpp"

namespace tavro::app {

// Measuring on a sheet: not part of this version yet.
void register_measure_commands(CommandTable& table) {
  table.add({"measure_distance",
             {{"docId", ArgKind::Text},
              {"pageIndex", ArgKind::Size},
              {"x1", ArgKind::Float},
              {"y1", ArgKind::Float},
              {"x2", ArgKind::Float},
              {"y2", ArgKind::Float}},
             unavailable("measure_distance")});
  table.add({"measure_area",
             {{"docId", ArgKind::Text}, {"pageIndex", ArgKind::Size}, {"points", ArgKind::PointList}},
             unavailable("measure_area")});
  table.add({"get_page_scale_factor",
             {{"docId", ArgKind::Text}, {"pageIndex", ArgKind::Size}},
             unavailable("get_page_scale_factor")});
}

}  // namespace tavro::app
