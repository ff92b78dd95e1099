/*
 * Converts a drawing file to DWFx and saves a stored document as DWFx or as a vector PDF. Each
 * command copies what it needs out of its arguments, hands a job to the runtime and replies from
 * that job's outcome, so the handler itself returns before the file is written. A save first looks
 * up the document and replies at once when it is unknown. Success is answered with a JSON null,
 * failure with a text whose opening words tell which step failed.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/commands/command_groups.hpp"
#include "app/commands/pdf_output.hpp"
#include "app/commands/store_answers.hpp"
#include "app/dispatch/blocking_answer.hpp"
#include "app/dispatch/json_answer.hpp"
#include "converter/write_dwfx.hpp"
#include "pdf-reader/open_any_drawing.hpp"

namespace tavro::app {
namespace {

// The order is that of PdfStepTexts, writing and then saving; both are plain texts, so a swap
// would compile and mislabel the failures.
constexpr PdfStepTexts kSavePdfTexts{"Erro ao exportar PDF: ", "Erro ao escrever PDF: "};

// The drawing is read before the output path is used, so an unreadable input leaves the output
// alone. Prefixes add up: a read failure says "Erro ao converter: Erro ao ler ficheiro: " and then
// the cause, a write failure only the first part and the cause.
CommandAnswer converted_to_dwfx(const std::string& input_path, const std::string& output_path) {
  const auto failed = [](const std::string& text) { return CommandAnswer::of_error("Erro ao converter: " + text); };
  auto document = open_any_drawing(input_path);
  if (!document) return failed("Erro ao ler ficheiro: " + document.error().message);
  auto written = converter::write_dwfx(*document, output_path);
  if (!written) return failed(written.error());
  return json_answer(Json(nullptr));
}

// A conversion reads and writes whole files: a long job, whose unexpected failure is an internal error.
void convert_to_dwfx(const CommandContext& context, const CommandArgs& args, Reply reply) {
  context.runtime.run_blocking<CommandAnswer>(
      [input = args.get<std::string>("inputPath"), output = args.get<std::string>("outputPath")] {
        return converted_to_dwfx(input, output);
      },
      [reply](Result<CommandAnswer, std::string> answer) {
        // Failures that converted_to_dwfx foresees arrive here as ordinary answers; the other
        // branch is for a job that gave no answer at all.
        if (answer) reply(std::move(answer).value());
        else reply.error(internal_error_text(answer.error()));
      },
      TaskLane::LongJob);
}

void save_as_dwfx(const CommandContext& context, const CommandArgs& args, Reply reply) {
  auto stored = context.state->get_document(args.get<std::string>("docId"));
  if (!stored) return reply(document_not_found());
  DocumentSnapshot document = std::move(*stored);
  // The front-end's annotations go into a private copy; the stored document never changes.
  if (auto annotations = args.optional<std::vector<AnnotationInfo>>("annotations")) {
    // The given list replaces the document's annotations rather than adding to them, so an empty
    // list saves none. Without the argument no copy is made and the stored annotations are
    // written.
    auto copy = std::make_shared<Document>(*document);
    copy->annotations = std::move(*annotations);
    document = std::move(copy);
  }
  answer_after_blocking<std::optional<std::string>>(
      context.runtime, reply, BlockingJob::Write,
      [document, path = args.get<std::string>("outputPath")]() -> std::optional<std::string> {
        auto written = converter::write_dwfx(*document, path);
        if (!written) return "Erro ao guardar DWFx: " + written.error();
        return std::nullopt;
      },
      [](std::optional<std::string> failure) {
        return failure ? CommandAnswer::of_error(std::move(*failure)) : json_answer(Json(nullptr));
      });
}

void save_as_pdf(const CommandContext& context, const CommandArgs& args, Reply reply) {
  auto stored = context.state->get_document(args.get<std::string>("docId"));
  if (!stored) return reply(document_not_found());
  answer_after_blocking<std::optional<std::string>>(
      context.runtime, reply, BlockingJob::Write,
      [request = pdf_request(std::move(*stored), args),
       path = args.get<std::string>("outputPath")]() -> std::optional<std::string> {
        // No progress function is passed, so unlike export_pdf this save sends no events and
        // cannot be cancelled.
        auto saved = save_vector_pdf(request, path, kSavePdfTexts);
        if (!saved) return std::move(saved).error();
        return std::nullopt;
      },
      [](std::optional<std::string> failure) {
        return failure ? CommandAnswer::of_error(std::move(*failure)) : json_answer(Json(nullptr));
      });
}

}  // namespace

// Conversion, and saving as DWFx or as a vector PDF.
void register_convert_commands(CommandTable& table) {
  table.add({"convert_to_dwfx",
             {{"inputPath", ArgKind::Text}, {"outputPath", ArgKind::Text}},
             convert_to_dwfx});
  table.add({"save_as_dwfx",
             {{"docId", ArgKind::Text},
              {"outputPath", ArgKind::Text},
              {"annotations", ArgKind::AnnotationList, true}},
             save_as_dwfx});
  table.add({"save_as_pdf",
             {{"docId", ArgKind::Text},
              {"outputPath", ArgKind::Text},
              {"pageIndices", ArgKind::SizeList, true},
              {"annotations", ArgKind::AnnotationList, true}},
             save_as_pdf});
}

}  // namespace tavro::app
