/*
 * Registers the commands that sign a document with a card or through a two-step mobile flow,
 * verify package signatures, and list card readers and certificates. A handler reads its arguments
 * and copies the settings it needs on the calling thread, then hands the slow work to
 * answer_after_blocking, whose second function turns the outcome into the reply. Errors travel as
 * display text and end in an error answer. The mobile flow keeps state between calls:
 * cmd_sign_init stores a session under its process id in the shared session map, and
 * cmd_sign_complete takes it out, so the two must run in that order with the same id.
 */
#include "app/commands/command_groups.hpp"
#include "app/commands/store_answers.hpp"
#include "app/commands/verification_report.hpp"
#include "app/dispatch/blocking_answer.hpp"
#include "app/dispatch/json_answer.hpp"
#include "app/files/file_check.hpp"
#include "app/files/file_identity.hpp"
#include "core/support/secret_wipe.hpp"
#include "pdf-reader/open_any_drawing.hpp"
#include "app/signing/card_flow.hpp"
#include "app/signing/cmd_flow.hpp"
#include "app/signing/sign_library.hpp"
#include "app/signing/signing_records.hpp"
#include "app/state/signature_info.hpp"

namespace tavro::app {
namespace {

// The first signature listed by the package, as read: nothing about it has been checked.
CommandAnswer get_signature_info(const CommandContext& context, const CommandArgs& args) {
  // An unknown document is an error, while a known document without signatures answers null, so
  // the caller can tell the two apart.
  const auto document = context.state->get_document(args.get<std::string>("docId"));
  if (!document) return document_not_found();
  if ((*document)->signatures.empty()) return json_answer(Json(nullptr));
  // The summary is built from the package's own records. Unless that summary is already marked
  // valid, its reason is replaced by a text saying that no cryptographic check was made, which
  // keeps it from being read as a failed verification.
  SignatureInfo info = signature_info_from_package((*document)->signatures.front());
  if (!info.valid) info.validity_reason = "Não verificada criptograficamente";
  return json_answer(signature_info_to_json(info));
}

// The library's outcome with its error in display form.
template <typename T>
Result<T, std::string> in_text(Result<T, sign::SignError> outcome) {
  // The outcome is taken by value, so a success can be moved out without copying a possibly large
  // list. A failure keeps just its message, because the reply functions work with strings.
  if (!outcome) return fail(outcome.error().message());
  return std::move(outcome).value();
}

using VerifyOutcome = Result<std::vector<sign::SignatureVerification>, std::string>;

// The file to verify: the path given, or the file an open document was read from, which must still hold
// the bytes that were read (else the verdict would be another file's). The error is the command's text.
Result<std::string, std::string> file_to_verify(const CommandContext& context, const CommandArgs& args) {
  // An explicit path wins: with both filePath and docId given, the document is ignored, and
  // verify_signatures then makes no identity comparison either.
  if (const auto path = args.optional<std::string>("filePath")) return *path;
  const auto doc_id = args.optional<std::string>("docId");
  if (!doc_id) return fail(std::string("Indique o documento ou o ficheiro a verificar"));
  // The document is looked up before its source so that an unknown id and a document with no
  // recorded source get different messages. open_file records a source only when the file stayed
  // the same while it was read.
  if (!context.state->get_document_outline(*doc_id)) return fail(std::string("Documento não encontrado"));
  const auto source = context.state->document_source(*doc_id);
  if (!source) return fail(std::string("O documento não foi lido de um ficheiro que se possa verificar"));
  return source->path;
}

// Resolves the file and the settings on the calling thread, then opens and verifies on a blocking
// thread. The job captures values and no reference to the context or the arguments, so it does not
// depend on either outliving this call.
void verify_signatures(const CommandContext& context, const CommandArgs& args, Reply reply) {
  auto path = file_to_verify(context, args);
  if (!path) return reply(CommandAnswer::of_error(std::move(path).error()));
  // Opening a pipe or a device would hold a blocking-pool thread for ever.
  if (is_other_than_regular_file(*path)) return reply(CommandAnswer::of_error(sign::SignError::io(kNotRegularFileText).message()));
  // Stays empty when the caller named a path, since there is then no earlier reading to compare
  // with. It is filled when the file comes from an open document.
  std::optional<FileIdentity> expected;
  if (const auto doc_id = args.optional<std::string>("docId"); doc_id && !args.optional<std::string>("filePath"))
    expected = context.state->document_source(*doc_id)->identity;
  // The folder is copied out in one statement, so the settings lock is released at its end and is
  // not held during the verification.
  const auto trust_folder = context.state->sign_settings().lock()->trust_anchor_folder;
  answer_after_blocking<VerifyOutcome>(
      context.runtime, reply, BlockingJob::Other,
      [path = std::move(path).value(), expected, trust_folder]() -> VerifyOutcome {
        // The library is obtained inside the job, so that failing to get it becomes an ordinary
        // error answer and any time it takes is not spent on the calling thread.
        const auto library = sign_library();
        if (!library) return fail(library.error());
        const auto trust = (*library)->trust_anchors(trust_folder, true);
        if (!expected) return in_text((*library)->verify_package(path, trust));
        // The opened file is verified, once it is known to be the one the document was read from.
        const auto opened = OpenedFile::open(path);
        // A file that can no longer be opened and a file whose identity differs get the same
        // answer: the user is told to open it again. The comparison uses the opened file and not a
        // second look at the path, which could have come to name another file in between.
        if (!opened || opened->identity() != *expected)
          return fail(sign::SignError::io("o ficheiro mudou desde que foi aberto; abra-o de novo para o verificar").message());
        // The library is given the opened file's own path instead of the original one, and the
        // local variable keeps the file open until verification returns. Passing the original path
        // here would undo the comparison above.
        return in_text((*library)->verify_package(opened->own_path(), trust));
      },
      [](VerifyOutcome outcome) {
        // An error here means the verification could not be carried out. A signature that fails
        // its checks is still a successful outcome and appears as a report, and a package with no
        // results gives an empty array.
        if (!outcome) return CommandAnswer::of_error(outcome.error());
        OrderedJson reports = OrderedJson::array();
        for (const auto& verification : *outcome) reports.push_back(verification_report_json(verification));
        return json_answer(reports);
      });
}

// Shared last step of sign_document and cmd_sign_complete, so both flows answer a finished
// signature in the same form.
CommandAnswer signature_info_answer(Result<SignatureInfo, std::string> outcome) {
  if (!outcome) return CommandAnswer::of_error(std::move(outcome).error());
  return json_answer(signature_info_to_json(*outcome));
}

// Asks the library how many card slots there are and builds one entry per slot. The names are made
// here from the position, not read from the devices.
void list_smart_card_readers(const CommandContext& context, const CommandArgs&, Reply reply) {
  const auto card = context.state->sign_settings().lock()->card();
  using Slots = Result<std::size_t, std::string>;
  answer_after_blocking<Slots>(
      context.runtime, reply, BlockingJob::Other,
      [card]() -> Slots {
        const auto library = sign_library();
        if (!library) return fail(library.error());
        return in_text((*library)->card_slots(card));
      },
      [](Slots slots) {
        if (!slots) return CommandAnswer::of_error("Erro ao listar leitores: " + slots.error());
        OrderedJson readers = OrderedJson::array();
        // Counting starts at 1 because the number is shown to the user: two slots give "Cartão de
        // Cidadão #1" and "Cartão de Cidadão #2", and zero slots give an empty array.
        for (std::size_t i = 1; i <= *slots; ++i) {
          OrderedJson reader = OrderedJson::object();
          reader["name"] = "Cartão de Cidadão #" + std::to_string(i);
          reader["has_token"] = true;
          readers.push_back(std::move(reader));
        }
        return json_answer(readers);
      });
}

// Follows the same path as list_smart_card_readers: the card settings are copied under the lock,
// the card is read on a blocking thread, and the summaries are turned into JSON in the order the
// library gave them.
void list_certificates(const CommandContext& context, const CommandArgs&, Reply reply) {
  using Listing = Result<std::vector<sign::CertSummary>, std::string>;
  const auto card = context.state->sign_settings().lock()->card();
  answer_after_blocking<Listing>(
      context.runtime, reply, BlockingJob::Other,
      [card]() -> Listing {
        const auto library = sign_library();
        if (!library) return fail(library.error());
        return in_text((*library)->card_certificates(card));
      },
      [](Listing listing) {
        if (!listing) return CommandAnswer::of_error("Erro ao listar certificados: " + listing.error());
        OrderedJson certificates = OrderedJson::array();
        for (const auto& summary : *listing) certificates.push_back(certificate_info_json(summary));
        return json_answer(certificates);
      });
}

// Signs in one call, unlike the mobile flow, and so leaves nothing in the session map. The
// document is looked up first, so an unknown id is answered before the PIN is copied into a
// request.
void sign_document(const CommandContext& context, const CommandArgs& args, Reply reply) {
  auto document = context.state->get_document(args.get<std::string>("docId"));
  if (!document) return reply(document_not_found());
  const auto card = context.state->sign_settings().lock()->card();
  // The fields are filled by position, so the order here must match the declaration of
  // CardSigningRequest. Several are texts, and swapping two of them would still compile.
  CardSigningRequest request{args.get<std::string>("outputPath"), args.get<std::string>("pin"),
                             args.optional<std::string>("reason"), args.optional<std::string>("certificateSerial")};
  // The job owns the document snapshot and the request. It is mutable because the PIN in its
  // request is wiped once signing has returned, whether signing succeeded or gave an error, and
  // the outcome is held in a variable so the wipe can come before the return.
  answer_after_blocking<Result<SignatureInfo, std::string>>(
      context.runtime, reply, BlockingJob::Signature,
      [document = std::move(*document), card, request = std::move(request)]() mutable {
        auto outcome = sign_document_with_card(*document, request, card);
        wipe(request.pin);
        return outcome;
      },
      signature_info_answer);
}

// Takes the expired sessions out under the lock; their files go when the result is dropped.
std::vector<std::shared_ptr<CmdSession>> expire_sessions(AppState& state) {
  // The lock is a temporary of this one statement, so it is gone before the caller drops the
  // returned sessions. Destroying them here under the lock would make other commands wait for the
  // file removal.
  return take_expired_sessions(*state.cmd_sessions().lock(), std::chrono::steady_clock::now());
}

// First step of the mobile flow. It starts the signature, keeps the resulting session under its
// process id and answers with that id, which cmd_sign_complete needs together with the one-time
// code.
void cmd_sign_init(const CommandContext& context, const CommandArgs& args, Reply reply) {
  expire_sessions(*context.state);
  auto document = context.state->get_document(args.get<std::string>("docId"));
  if (!document) return reply(document_not_found());
  // The staging argument selects the service for this call alone. The session does not record the
  // choice here, so cmd_sign_complete receives the argument again and the caller should send the
  // same value.
  const auto service = context.state->sign_settings().lock()->cmd_service(args.get<bool>("staging"));
  CmdStartRequest request{args.get<std::string>("outputPath"), args.get<std::string>("phone"),
                          args.get<std::string>("pin"), args.optional<std::string>("reason"),
                          args.get<std::string>("appId")};
  answer_after_blocking<Result<CmdStarted, std::string>>(
      context.runtime, reply, BlockingJob::Other,
      [document = std::move(*document), service, request = std::move(request)]() mutable {
        auto outcome = start_cmd_signature(*document, request, service);
        wipe(request.pin);
        return outcome;
      },
      [state = context.state, runtime = &context.runtime](Result<CmdStarted, std::string> started) {
        // A failed start stores no session and sets no timer. After a success the sweep is set one
        // second past the lifetime, so that this session has already expired when it runs; the
        // sweep also takes out any other session that is overdue by then.
        if (!started) return CommandAnswer::of_error(std::move(started).error());
        // A session never completed ends, with its file, once its lifetime is over.
        runtime->after(kCmdSessionLifetime + std::chrono::seconds(1), [state] { expire_sessions(*state); });
        // Declared outside the locked block so that a session displaced by the same process id is
        // destroyed after the lock is released, for the same reason as in expire_sessions.
        std::shared_ptr<CmdSession> replaced;
        {
          auto sessions = state->cmd_sessions().lock();
          // Indexing creates an empty slot for a new id, which leaves the replaced pointer null.
          // For an id already present the old session is moved out first, since assigning over it
          // would destroy it under the lock.
          auto& slot = (*sessions)[started->process_id];
          replaced = std::move(slot);
          slot = std::move(started->session);
        }
        // The answer is a two-element array whose order is part of the contract: the certificate
        // first, then the process id.
        OrderedJson answer = OrderedJson::array();
        answer.push_back(std::move(started->certificate));
        answer.push_back(started->process_id);
        return json_answer(answer);
      },
      TaskLane::LongJob);
}

// Second step of the mobile flow. It takes the session out of the map, finishes the signature with
// the one-time code and answers with the signature's details.
void cmd_sign_complete(const CommandContext& context, const CommandArgs& args, Reply reply) {
  // Sweeping before the lookup means that an overdue session is reported as not found even if its
  // timer has not fired yet.
  expire_sessions(*context.state);
  const std::string process_id = args.get<std::string>("processId");
  std::shared_ptr<CmdSession> session;
  {
    auto sessions = context.state->cmd_sessions().lock();
    if (auto found = sessions->find(process_id); found != sessions->end()) {
      // The session is moved out before the erase, which destroys the map's element. Taking it out
      // under the lock lets one caller at most complete a process: a second call with the same id
      // finds nothing. A failed completion uses the session up too, so the flow must start again
      // from cmd_sign_init.
      session = std::move(found->second);
      sessions->erase(found);
    }
  }
  if (!session) return reply(CommandAnswer::of_error("Processo CMD não encontrado: " + process_id));
  const auto service = context.state->sign_settings().lock()->cmd_service(args.get<bool>("staging"));
  answer_after_blocking<Result<SignatureInfo, std::string>>(
      context.runtime, reply, BlockingJob::Other,
      [session = std::move(session), service, process_id, otp = args.get<std::string>("otp"),
       app_id = args.get<std::string>("appId")]() mutable {
        // The outcome is kept while the code is wiped and the session released, so both happen on
        // the blocking thread before the answer is built, for errors as well as successes.
        auto outcome = complete_cmd_signature(*session, process_id, otp, app_id, service);
        wipe(otp);
        session.reset();  // the unsigned package goes with it
        return outcome;
      },
      signature_info_answer, TaskLane::LongJob);
}

}  // namespace

// Signing with the card or the mobile key, and verifying packages.
void register_sign_commands(CommandTable& table) {
  // A third value of true marks an argument that may be left out. It must agree with the handler,
  // which reads such arguments with optional and the others with get.
  table.add({"sign_document",
             {{"docId", ArgKind::Text},
              {"outputPath", ArgKind::Text},
              {"pin", ArgKind::Text},
              {"reason", ArgKind::Text, true},
              {"certificateSerial", ArgKind::Text, true}},
             sign_document});
  // This handler returns its answer directly, so it is wrapped in immediate. The others registered
  // here take a Reply and may answer later from a job.
  table.add({"get_signature_info", {{"docId", ArgKind::Text}}, immediate(get_signature_info)});
  // Both arguments are optional to the table, because either one is enough. The case with neither
  // is refused by file_to_verify.
  table.add({"verify_signatures", {{"docId", ArgKind::Text, true}, {"filePath", ArgKind::Text, true}}, verify_signatures});
  table.add({"list_smart_card_readers", {}, list_smart_card_readers});
  table.add({"list_certificates", {}, list_certificates});
  table.add({"cmd_sign_init",
             {{"docId", ArgKind::Text},
              {"outputPath", ArgKind::Text},
              {"phone", ArgKind::Text},
              {"pin", ArgKind::Text},
              {"reason", ArgKind::Text, true},
              {"appId", ArgKind::Text},
              {"staging", ArgKind::Bool}},
             cmd_sign_init});
  table.add({"cmd_sign_complete",
             {{"processId", ArgKind::Text},
              {"otp", ArgKind::Text},
              {"appId", ArgKind::Text},
              {"staging", ArgKind::Bool}},
             cmd_sign_complete});
}

}  // namespace tavro::app
