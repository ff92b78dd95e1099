/*
 * Answers the four compare commands, which set two drawing files side by side. Each handler passes
 * compare_files a small build function that picks the comparison; compare_files opens the two
 * paths, runs that function on the documents, adds the file names and turns the result into JSON.
 * A failure to open or to compare ends the call with its error text. The handlers work from the
 * paths alone and ignore the command context, so the files need not be stored documents.
 */
#include <cstdint>
#include <string>

#include "app/commands/command_groups.hpp"
#include "app/compare/compare_json.hpp"
#include "app/compare/compare_results.hpp"
#include "app/compare/file_display_name.hpp"
#include "app/compare/open_for_compare.hpp"

namespace tavro::app {
namespace {

// Opens both files of the call afresh, builds the result from the two documents and answers its JSON
// with the file names; nothing is kept once the call has answered.
template <typename Build>
CommandAnswer compare_files(const CommandArgs& args, Build build) {
  const auto& path_a = args.get<std::string>("docAPath");
  const auto& path_b = args.get<std::string>("docBPath");
  const auto opened = open_both_for_compare(path_a, path_b);
  if (!opened) return CommandAnswer::of_error(opened.error().message());
  auto result = build(opened->a, opened->second());
  if (!result) return CommandAnswer::of_error(result.error().message());
  // The build functions see only the documents, so the names are filled in here, and only after a
  // comparison that succeeded.
  result->file_a_name = file_display_name(path_a);
  result->file_b_name = file_display_name(path_b);
  return CommandAnswer::of_json(compare_result_json(*result));
}

// Both indices are read when the build function runs, thus after the two files have opened, and
// are passed on as given.
std::uint64_t sheet_a(const CommandArgs& args) { return args.get<std::uint64_t>("sheetAIdx"); }
std::uint64_t sheet_b(const CommandArgs& args) { return args.get<std::uint64_t>("sheetBIdx"); }

CommandAnswer compare_get_pages_svg(const CommandContext&, const CommandArgs& args) {
  return compare_files(args, [&](const Document& a, const Document& b) {
    return compare_pages_svg(a, sheet_a(args), b, sheet_b(args));
  });
}

CommandAnswer compare_get_pages_geometry(const CommandContext&, const CommandArgs& args) {
  // The stated return type gives compare_files a Result it can test and an error with a message,
  // whatever convertible type the comparison itself returns.
  return compare_files(args, [&](const Document& a, const Document& b) -> Result<ComparePagesGeometry, AppError> {
    return compare_pages_geometry(a, sheet_a(args), b, sheet_b(args), args.get<double>("tolerance"));
  });
}

CommandAnswer compare_get_two_documents(const CommandContext&, const CommandArgs& args) {
  return compare_files(args, [](const Document& a, const Document& b) -> Result<CompareDocuments, AppError> {
    return compare_documents(a, b);
  });
}

CommandAnswer compare_get_document_pairs(const CommandContext&, const CommandArgs& args) {
  return compare_files(args, [](const Document& a, const Document& b) -> Result<CompareDocumentPairs, AppError> {
    return compare_document_pairs(a, b);
  });
}

}  // namespace

// The argument names must match, letter for letter, those that compare_files, sheet_a, sheet_b and
// the handlers ask for.
void register_compare_commands(CommandTable& table) {
  table.add({"cmd_compare_get_pages_svg",
             {{"docAPath", ArgKind::Text},
              {"sheetAIdx", ArgKind::Size},
              {"docBPath", ArgKind::Text},
              {"sheetBIdx", ArgKind::Size}},
             immediate(compare_get_pages_svg)});
  table.add({"cmd_compare_get_pages_geometry",
             {{"docAPath", ArgKind::Text},
              {"sheetAIdx", ArgKind::Size},
              {"docBPath", ArgKind::Text},
              {"sheetBIdx", ArgKind::Size},
              {"tolerance", ArgKind::Float}},
             immediate(compare_get_pages_geometry)});
  table.add({"cmd_compare_get_two_documents",
             {{"docAPath", ArgKind::Text}, {"docBPath", ArgKind::Text}},
             immediate(compare_get_two_documents)});
  table.add({"cmd_compare_get_document_pairs",
             {{"docAPath", ArgKind::Text}, {"docBPath", ArgKind::Text}},
             immediate(compare_get_document_pairs)});
}

}  // namespace tavro::app
