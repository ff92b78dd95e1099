/*
 * Exports a stored document to a PDF file, cancels such an export, and prints by rendering to a
 * temporary file that the host then opens. Export and print look up the document, then run as
 * blocking jobs that end in an Outcome, which outcome_answer turns into the reply. An export with
 * an id is entered in the shared export register before its job is handed over and taken out when
 * the job ends. In between, cancel_export can mark it, and the job learns of this through its
 * progress function.
 */
#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/commands/command_groups.hpp"
#include "app/commands/pdf_output.hpp"
#include "app/commands/store_answers.hpp"
#include "app/dispatch/blocking_answer.hpp"
#include "app/dispatch/json_answer.hpp"
#include "app/files/print_file.hpp"
#include "pdf/page_selection.hpp"
#include "pdf/raster_export.hpp"

namespace tavro::app {
namespace {

// The export dialog's resolutions lie in this range; other values are brought into it.
constexpr double kMinDpi = 72, kMaxDpi = 600, kDefaultDpi = 150;
// Print files are rendered at this resolution.
constexpr double kPrintDpi = 150;

constexpr PdfStepTexts kExportTexts{"Erro na exportação vectorial: ", pdf::kSavingFailure};

using Outcome = Result<Unit, std::string>;

// Success carries no data and becomes a JSON null; a failure text reaches the front-end unchanged.
CommandAnswer outcome_answer(Outcome outcome) {
  return outcome ? json_answer(Json(nullptr)) : CommandAnswer::of_error(std::move(outcome).error());
}

// Tells the page how far the export with that id has come, and whether it was asked to stop.
pdf::SheetProgress export_progress(const CommandContext& context, const std::optional<std::string>& id) {
  // Without an id there is nobody to tell and nothing to cancel by, so the progress function stays
  // empty.
  if (!id) return {};
  // The function runs inside the job, after the command has returned, so it holds its own copies
  // of the state, the hook and the id. Returning false asks the writer to stop; this happens at
  // the first progress call after a cancellation.
  return [state = context.state, emit = context.hooks.emit_event, id = *id](std::size_t done, std::size_t total) {
    if (emit) emit("export-progress", Json{{"exportId", id}, {"done", done}, {"total", total}});
    return !state->exports().cancelled(id);
  };
}

void export_pdf(const CommandContext& context, const CommandArgs& args, Reply reply) {
  auto stored = context.state->get_document(args.get<std::string>("docId"));
  if (!stored) return reply(document_not_found());
  // A missing resolution becomes 150, 30 is raised to 72 and 1200 lowered to 600. The value
  // matters only to a raster export; the vector writer is not given it.
  const double dpi = std::clamp(args.optional<double>("dpi").value_or(kDefaultDpi), kMinDpi, kMaxDpi);
  const bool vectorial = args.optional<bool>("vectorial").value_or(true);
  const auto export_id = args.optional<std::string>("exportId");
  // Registered before the job is handed over, so that a cancellation sent while the job still
  // waits finds the export.
  if (export_id) context.state->exports().start(*export_id);

  answer_after_blocking<Outcome>(
      context.runtime, reply, BlockingJob::Export,
      [request = pdf_request(std::move(*stored), args), dpi, vectorial, export_id, state = context.state,
       progress = export_progress(context, export_id), path = args.get<std::string>("outputPath")]() -> Outcome {
        // The destructor takes the export out of the register however the job ends: by success,
        // failure or exception. Its references point at the job's own captured values, which
        // outlive it.
        struct Finish {
          const std::shared_ptr<AppState>& state;
          const std::optional<std::string>& id;
          ~Finish() {
            if (id) state->exports().finish(*id);
          }
        } finish{state, export_id};
        if (vectorial) return save_vector_pdf(request, path, kExportTexts, progress);
        // The pages go to the disk as they are rendered, each with its annotations.
        return pdf::write_raster_pdf(request.document, dpi, request.page_indices, path, progress, request.annotations);
      },
      outcome_answer);
}

// This only marks the export and does not wait for it to stop; the answer is what the register
// returned for that id.
CommandAnswer cancel_export(const CommandContext& context, const CommandArgs& args) {
  return json_answer(Json(context.state->exports().cancel(args.get<std::string>("exportId"))));
}

void print_document(const CommandContext& context, const CommandArgs& args, Reply reply) {
  auto stored = context.state->get_document(args.get<std::string>("docId"));
  if (!stored) return reply(document_not_found());
  answer_after_blocking<Outcome>(
      context.runtime, reply, BlockingJob::Print,
      [document = std::move(*stored), open = context.hooks.open_print_file]() -> Outcome {
        const auto temporary_failure = [](const std::string& text) { return "Erro ao criar ficheiro temporário: " + text; };
        std::error_code error;
        // The error code form reports a missing temporary folder as a value, so it can be worded
        // like the other failures.
        const auto temporary = std::filesystem::temp_directory_path(error);
        if (error) return fail(temporary_failure(error.message()));
        auto folder = print_folder(temporary);
        if (!folder) return fail(temporary_failure(folder.error()));
        // The pages go to the print file as they are rendered; a failed rendering leaves no file.
        std::optional<std::string> render_failure;
        // The rendering error is also noted outside the callback, because write_print_file has a
        // single error text for rendering and file trouble.
        auto path = write_print_file(*folder, std::chrono::system_clock::now(), [&](std::FILE* file) -> Outcome {
          auto rendered = pdf::stream_raster_pdf(document, kPrintDpi, std::nullopt, {}, file);
          if (!rendered) render_failure = rendered.error();
          return rendered;
        });
        // This test must come before the one on path; otherwise a rendering failure would be
        // announced as trouble with the temporary file.
        if (render_failure) return fail(std::move(*render_failure));
        if (!path) return fail(temporary_failure(path.error()));
        // The host may provide no viewer hook, so it is tested before the call.
        if (!open) return fail(std::string("Erro ao abrir o visualizador do sistema: sem visualizador neste anfitrião"));
        auto opened = open(path->string());
        if (!opened) return fail("Erro ao abrir o visualizador do sistema: " + opened.error());
        return Unit{};
      },
      outcome_answer);
}

}  // namespace

// PDF export of a selection of sheets, vector or raster, and printing through the system's viewer.
void register_export_commands(CommandTable& table) {
  table.add({"export_pdf",
             {{"docId", ArgKind::Text},
              {"outputPath", ArgKind::Text},
              {"dpi", ArgKind::Float, true},
              {"pageIndices", ArgKind::SizeList, true},
              {"vectorial", ArgKind::Bool, true},
              {"annotations", ArgKind::AnnotationList, true},
              {"exportId", ArgKind::Text, true}},
             export_pdf});
  table.add({"cancel_export", {{"exportId", ArgKind::Text}}, immediate(cancel_export)});
  table.add({"print_document", {{"docId", ArgKind::Text}}, print_document});
}

}  // namespace tavro::app
