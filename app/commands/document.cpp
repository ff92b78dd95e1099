/*
 * Changes the sheets of stored documents, merges documents, and lists the drawings of a folder.
 * The sheet edits go through edit_sheets, which gives the store a check and a change together and
 * turns the outcome into an answer. Appending reads a drawing file first and then follows the same
 * pattern, with the sheet limit as its check. Merging takes snapshots of its sources and stores
 * the result as a new document. Append and merge answer with the summary of the resulting
 * document, the edits with a JSON null.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "app/commands/command_groups.hpp"
#include "app/commands/document_info.hpp"
#include "app/commands/read_drawing.hpp"
#include "app/commands/store_answers.hpp"
#include "app/dispatch/json_answer.hpp"
#include "app/edit/sheet_edits.hpp"
#include "app/edit/sheet_limits.hpp"
#include "app/files/file_check.hpp"
#include "app/scan/folder_scan.hpp"
#include "core/support/argument_excerpt.hpp"
#include "core/support/white_space.hpp"

namespace tavro::app {
namespace {

std::string too_many_sheets_text() {
  return "Demasiadas páginas: máximo de " + std::to_string(kMaxSheets) + " por documento";
}

// Applies a sheet edit whose indices must name existing sheets; out of range, nothing changes.
CommandAnswer edit_sheets(const CommandContext& context, const std::string& id,
                          std::vector<std::uint64_t> indices, const std::function<void(Document&)>& change) {
  // Set by the check below so that a refusal can name the index at fault. With 3 sheets and
  // indices {1, 3}, 1 passes, 3 >= 3 fails, missing becomes 3 and page_not_found reports it. Of
  // several bad indices the first in the list is reported.
  std::uint64_t missing = 0;
  const auto in_range = [&](const Document& document) {
    for (std::uint64_t index : indices) {
      if (index >= document.pages.size()) {
        missing = index;
        return false;
      }
    }
    return true;
  };
  // The check is handed over with the change instead of being made beforehand, since the sheet
  // count could differ by the time an earlier answer was used. The change functions index the
  // sheets without a test of their own and rely on this.
  switch (context.state->update_document_if(id, in_range, change)) {
    case AppState::UpdateOutcome::NotFound: return document_not_found();
    case AppState::UpdateOutcome::Refused: return page_not_found(missing);
    case AppState::UpdateOutcome::Updated: break;
  }
  return json_answer(Json(nullptr));
}

// Both positions must name existing sheets: in a document of 4 sheets the last valid target is 3,
// and 4 is refused rather than taken as the end.
CommandAnswer reorder_pages(const CommandContext& context, const CommandArgs& args) {
  const auto from = args.get<std::uint64_t>("from");
  const auto to = args.get<std::uint64_t>("to");
  return edit_sheets(context, args.get<std::string>("docId"), {from, to},
                     [&](Document& document) { document.move_page(from, to); });
}

CommandAnswer remove_page(const CommandContext& context, const CommandArgs& args) {
  const auto index = args.get<std::uint64_t>("index");
  return edit_sheets(context, args.get<std::string>("docId"), {index},
                     [&](Document& document) { document.remove_page(index); });
}

CommandAnswer rename_page(const CommandContext& context, const CommandArgs& args) {
  // Trimming comes before both tests, so a name of blanks alone counts as empty and outer blanks
  // do not use up the length limit.
  const std::string name(trim_white_space(args.get<std::string>("newName")));
  if (name.empty()) return CommandAnswer::of_error("Nome da página não pode ser vazio");
  if (is_sheet_name_too_long(name)) {
    return CommandAnswer::of_error("Nome da página demasiado longo: máximo de " +
                                   std::to_string(kMaxSheetNameCharacters) + " caracteres");
  }
  const auto index = args.get<std::uint64_t>("pageIndex");
  return edit_sheets(context, args.get<std::string>("docId"), {index},
                     [&](Document& document) { document.pages[index].name = name; });
}

CommandAnswer append_pages_from_file(const CommandContext& context, const CommandArgs& args) {
  const auto& id = args.get<std::string>("docId");
  const auto& path = args.get<std::string>("path");
  // The file is checked and read before the store is asked for the document, so a bad path is
  // reported ahead of an unknown docId.
  if (auto missing = missing_file_text(path)) return CommandAnswer::of_error(std::move(*missing));
  auto loaded = read_drawing(*context.state, path);
  if (!loaded) return CommandAnswer::of_error("Erro ao abrir '" + argument_excerpt(path) + "': " + loaded.error().message);
  const std::string prefix = appended_sheet_prefix(path);
  // The limit is inclusive: the append is refused only when the two counts together exceed
  // kMaxSheets, and then no sheet is added. The count must be taken before the change below, which
  // moves the sheets out of the loaded document.
  const auto room = [&](const Document& document) {
    return document.pages.size() + loaded->document.pages.size() <= kMaxSheets;
  };
  switch (context.state->update_document_if(id, room, [&](Document& document) {
    append_sheets(document, std::move(loaded->document.pages), prefix);
  })) {
    case AppState::UpdateOutcome::NotFound: return document_not_found();
    case AppState::UpdateOutcome::Refused: return CommandAnswer::of_error(too_many_sheets_text());
    case AppState::UpdateOutcome::Updated: break;
  }
  // The document is looked up again for its new sheet count; it may have left the store since the
  // update, which is answered as not found.
  const auto document = context.state->get_document_outline(id);
  if (!document) return document_not_found();
  return json_answer(document_info_to_json(describe_document(id, **document)));
}

CommandAnswer merge_documents(const CommandContext& context, const CommandArgs& args) {
  const auto& ids = args.get<std::vector<std::string>>("docIds");
  // The count is tested before a single document is fetched; a list of exactly kMaxMergedDocuments
  // passes.
  if (ids.size() > kMaxMergedDocuments) {
    return CommandAnswer::of_error(merge_failure_text("Demasiados documentos para merge: máximo de " +
                                                      std::to_string(kMaxMergedDocuments)));
  }
  // Sources are gathered in the order of the ids, and an id given twice is taken twice. One
  // unknown id ends the command before a merged document is stored.
  std::vector<DocumentSnapshot> sources;
  for (const std::string& id : ids) {
    auto document = context.state->get_document(id);
    if (!document) return CommandAnswer::of_error("Documento " + argument_excerpt(id) + " não encontrado");
    sources.push_back(std::move(*document));
  }
  auto merged = merge_sources(sources);
  if (!merged) return CommandAnswer::of_error(merged.error());
  const std::string id = context.state->add_document(std::move(merged).value());
  const auto document = context.state->get_document_outline(id);
  return json_answer(document_info_to_json(describe_document(id, **document)));
}

CommandAnswer scan_folder(const CommandContext&, const CommandArgs& args) {
  auto paths = scan_folder_for_documents(args.get<std::string>("folderPath"));
  if (!paths) return CommandAnswer::of_error(paths.error());
  return json_answer(Json(*paths));
}

}  // namespace

// The argument names and kinds here must agree with what the handlers read from args.
void register_document_commands(CommandTable& table) {
  const ArgSpec doc{"docId", ArgKind::Text};
  table.add({"reorder_pages", {doc, {"from", ArgKind::Size}, {"to", ArgKind::Size}}, immediate(reorder_pages)});
  table.add({"remove_page", {doc, {"index", ArgKind::Size}}, immediate(remove_page)});
  table.add({"rename_page",
             {doc, {"pageIndex", ArgKind::Size}, {"newName", ArgKind::Text}},
             immediate(rename_page)});
  table.add({"merge_documents", {{"docIds", ArgKind::TextList}}, immediate(merge_documents)});
  table.add({"append_pages_from_file", {doc, {"path", ArgKind::Text}}, immediate(append_pages_from_file)});
  table.add({"scan_folder_for_documents", {{"folderPath", ArgKind::Text}}, immediate(scan_folder)});
}

}  // namespace tavro::app
