#include "app/commands/command_groups.hpp"

namespace tavro::app {

// Conversion and saving: the DWFx writer is not part of this version yet.
void register_convert_commands(CommandTable& table) {
  table.add({"convert_to_dwfx",
             {{"inputPath", ArgKind::Text}, {"outputPath", ArgKind::Text}},
             unavailable("convert_to_dwfx")});
  table.add({"save_as_dwfx",
             {{"docId", ArgKind::Text},
              {"outputPath", ArgKind::Text},
              {"annotations", ArgKind::AnnotationList, true}},
             unavailable("save_as_dwfx")});
  table.add({"save_as_pdf",
             {{"docId", ArgKind::Text},
              {"outputPath", ArgKind::Text},
              {"pageIndices", ArgKind::SizeList, true},
              {"annotations", ArgKind::AnnotationList, true}},
             unavailable("save_as_pdf")});
}

}  // namespace tavro::app
