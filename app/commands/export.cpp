#include "app/commands/command_groups.hpp"

namespace tavro::app {

// PDF export and printing: the PDF writer is not part of this version yet.
void register_export_commands(CommandTable& table) {
  table.add({"export_pdf",
             {{"docId", ArgKind::Text},
              {"outputPath", ArgKind::Text},
              {"dpi", ArgKind::Float, true},
              {"pageIndices", ArgKind::SizeList, true},
              {"vectorial", ArgKind::Bool, true},
              {"annotations", ArgKind::AnnotationList, true}},
             unavailable("export_pdf")});
  table.add({"print_document", {{"docId", ArgKind::Text}}, unavailable("print_document")});
}

}  // namespace tavro::app
