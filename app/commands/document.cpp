#include "app/commands/command_groups.hpp"

namespace tavro::app {

// Page editing, merging and folder scanning: not part of this version yet.
void register_document_commands(CommandTable& table) {
  table.add({"reorder_pages",
             {{"docId", ArgKind::Text}, {"from", ArgKind::Size}, {"to", ArgKind::Size}},
             unavailable("reorder_pages")});
  table.add({"remove_page", {{"docId", ArgKind::Text}, {"index", ArgKind::Size}}, unavailable("remove_page")});
  table.add({"rename_page",
             {{"docId", ArgKind::Text}, {"pageIndex", ArgKind::Size}, {"newName", ArgKind::Text}},
             unavailable("rename_page")});
  table.add({"merge_documents", {{"docIds", ArgKind::TextList}}, unavailable("merge_documents")});
  table.add({"append_pages_from_file",
             {{"docId", ArgKind::Text}, {"path", ArgKind::Text}},
             unavailable("append_pages_from_file")});
  table.add({"scan_folder_for_documents",
             {{"folderPath", ArgKind::Text}},
             unavailable("scan_folder_for_documents")});
}

}  // namespace tavro::app
