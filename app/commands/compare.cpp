#include "app/commands/command_groups.hpp"

namespace tavro::app {

// Comparing two sheets or two documents: not part of this version yet.
void register_compare_commands(CommandTable& table) {
  table.add({"cmd_compare_get_pages_svg",
             {{"docAPath", ArgKind::Text},
              {"sheetAIdx", ArgKind::Size},
              {"docBPath", ArgKind::Text},
              {"sheetBIdx", ArgKind::Size}},
             unavailable("cmd_compare_get_pages_svg")});
  table.add({"cmd_compare_get_pages_geometry",
             {{"docAPath", ArgKind::Text},
              {"sheetAIdx", ArgKind::Size},
              {"docBPath", ArgKind::Text},
              {"sheetBIdx", ArgKind::Size},
              {"tolerance", ArgKind::Float}},
             unavailable("cmd_compare_get_pages_geometry")});
  table.add({"cmd_compare_get_two_documents",
             {{"docAPath", ArgKind::Text}, {"docBPath", ArgKind::Text}},
             unavailable("cmd_compare_get_two_documents")});
  table.add({"cmd_compare_get_document_pairs",
             {{"docAPath", ArgKind::Text}, {"docBPath", ArgKind::Text}},
             unavailable("cmd_compare_get_document_pairs")});
}

}  // namespace tavro::app
