/*
 * Checks the dispatcher's own rules, apart from what each command does: which names it accepts,
 * how it reports bad arguments, and that each accepted call is answered once. The later tests go
 * below it to the parts that carry an answer: answer_after_blocking runs a job on a TaskRuntime
 * and passes its result or failure to a Reply, which answers by itself if nobody else has.
 * Callbacks may run on other threads, so the tests wait on futures, or for the dispatcher's
 * destructor, before they look at results.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <set>
#include <stdexcept>

#include "app/dispatch/blocking_answer.hpp"
#include "app/tests/dispatch_call.hpp"

namespace tavro::app {
namespace {

using testing::call;

// A command added to or taken from the dispatcher must be changed here too, along with the count
// of 38 in the test below.
constexpr const char* kCommands[] = {
    "open_file", "get_document_info", "get_page_svg", "get_page_geometry", "get_page_geometry_bin",
    "get_font", "get_layers", "set_layer_visibility", "get_page_names", "get_page_texts", "get_signatures",
    "open_new_window", "reorder_pages", "remove_page", "rename_page", "merge_documents",
    "append_pages_from_file", "scan_folder_for_documents", "measure_distance", "measure_area",
    "get_page_scale_factor", "export_pdf", "print_document", "convert_to_dwfx", "save_as_dwfx",
    "save_as_pdf", "sign_document", "get_signature_info", "verify_signatures", "list_smart_card_readers",
    "list_certificates", "cmd_sign_init", "cmd_sign_complete", "cmd_compare_get_pages_svg",
    "cmd_compare_get_pages_geometry", "cmd_compare_get_two_documents", "cmd_compare_get_document_pairs",
    "cancel_export"};

TEST(Dispatcher, AcceptsExactlyTheThirtyEightNames) {
  Dispatcher dispatcher(std::make_shared<AppState>(), {});
  std::set<std::string> names(std::begin(kCommands), std::end(kCommands));
  // The set drops repeats, so a name listed twice would make the count fall short of 38.
  ASSERT_EQ(names.size(), 38u);
  for (const char* name : kCommands) {
    const auto answer = call(dispatcher, name, "{}");
    // Only the presence of an answer is checked. Many commands need arguments that "{}" lacks, and
    // an error is an answer too.
    ASSERT_TRUE(answer) << name;
  }
  // Names must match exactly: other capitals, a trailing space or an empty name are declined, and
  // a declined call must not run its callback.
  for (const char* name : {"Open_file", "OPEN_FILE", "open_file ", "", "close_document", "get_page"}) {
    bool ran = false;
    EXPECT_FALSE(dispatcher.dispatch(name, "{}", [&](CommandAnswer) { ran = true; })) << name;
    EXPECT_FALSE(ran);
  }
}

TEST(Dispatcher, ArgumentErrorsComeBeforeTheDocumentIsLookedUp) {
  Dispatcher dispatcher(std::make_shared<AppState>(), {});
  // No document "missing" exists, yet the error must speak of pageIndex, which is absent, negative
  // and fractional in turn. Looking up the document first would hide the argument error.
  for (const char* args : {R"({"docId": "missing"})", R"({"docId": "missing", "pageIndex": -1})",
                           R"({"docId": "missing", "pageIndex": 1.5})"}) {
    const auto answer = call(dispatcher, "get_page_svg", args);
    ASSERT_EQ(answer->kind, CommandAnswer::Kind::Error) << args;
    EXPECT_NE(answer->error.find("`get_page_svg`"), std::string::npos) << answer->error;
    EXPECT_NE(answer->error.find("`pageIndex`"), std::string::npos) << answer->error;
  }
  // A repeated key makes the whole argument text invalid, so neither "a" nor "b" is taken as the
  // docId.
  const auto unparsable = call(dispatcher, "get_page_names", R"({"docId": "a", "docId": "b"})");
  EXPECT_EQ(unparsable->kind, CommandAnswer::Kind::Error);
  EXPECT_NE(unparsable->error.find("`get_page_names`"), std::string::npos);
}

TEST(Dispatcher, OptionalArgumentsMayBeNullAndWrongTypesAreRefused) {
  Dispatcher dispatcher(std::make_shared<AppState>(), {});
  // Getting as far as the unknown document shows that the null dpi was accepted as if it had been
  // left out.
  const auto answer = call(dispatcher, "export_pdf", R"({"docId": "d", "outputPath": "/tmp/x.pdf", "dpi": null})");
  ASSERT_EQ(answer->kind, CommandAnswer::Kind::Error);
  EXPECT_EQ(answer->error, "Documento não encontrado");

  // The number 1 is not taken as true.
  const auto bad = call(dispatcher, "export_pdf", R"({"docId": "d", "outputPath": "/tmp/x.pdf", "vectorial": 1})");
  EXPECT_NE(bad->error.find("`vectorial`"), std::string::npos) << bad->error;
}

TEST(Dispatcher, OpenNewWindowGoesThroughTheShell) {
  Dispatcher headless(std::make_shared<AppState>(), {});
  const auto refused = call(headless, "open_new_window", "{}");
  ASSERT_EQ(refused->kind, CommandAnswer::Kind::Error);
  EXPECT_TRUE(refused->error.starts_with("Erro ao abrir nova janela: ")) << refused->error;

  std::atomic<int> opened{0};
  // The hook succeeds while the count is 1 or 2 and fails when the third call raises it to 3. Its
  // text then follows the command's own prefix.
  Dispatcher shell(std::make_shared<AppState>(), ShellHooks{.open_new_window = [&]() -> Result<Unit, std::string> {
                     if (++opened > 2) return fail(std::string("sem ecrã"));
                     return Unit{};
                   }});
  for (int i = 0; i < 2; ++i) {
    const auto answer = call(shell, "open_new_window", "{}");
    ASSERT_EQ(answer->kind, CommandAnswer::Kind::Json);
    EXPECT_EQ(answer->json, "null");
  }
  EXPECT_EQ(opened, 2);
  EXPECT_EQ(call(shell, "open_new_window", "{}")->error, "Erro ao abrir nova janela: sem ecrã");
}

TEST(Dispatcher, ManyCallsAtOnceAreEachAnsweredOnce) {
  auto state = std::make_shared<AppState>();
  Document two_sheets;
  two_sheets.pages.resize(2);
  const std::string id = state->add_document(two_sheets);
  // Declared outside the block below, so the callbacks can still refer to it while the dispatcher
  // finishes its calls.
  std::atomic<int> answers{0};
  {
    Dispatcher dispatcher(state, {});
    for (int i = 0; i < 200; ++i) {
      ASSERT_TRUE(dispatcher.dispatch("get_page_names", R"({"docId": ")" + id + R"("})",
                                      [&](CommandAnswer answer) {
                                        // Only the full expected text is counted, so a wrong or
                                        // failed answer leaves the total under 200. Both default
                                        // sheets answer as "Folha 1", without regard to their
                                        // position.
                                        if (answer.json == R"(["Folha 1","Folha 1"])") ++answers;
                                      }));
    }
  }  // the destructor waits for every call
  EXPECT_EQ(answers, 200);
}

TEST(BlockingAnswer, AFailedTaskAnswersTheJobsText) {
  TaskRuntime runtime;
  std::promise<CommandAnswer> answered;
  // The job throws before it has an int to give, so the last function, which turns the result into
  // an answer, has nothing to work on. The exception's text ends up in the error instead.
  answer_after_blocking<int>(
      runtime, Reply([&](CommandAnswer answer) { answered.set_value(std::move(answer)); }),
      BlockingJob::Geometry, []() -> int { throw std::runtime_error("memória esgotada"); },
      [](int) { return CommandAnswer::of_json("1"); });
  const CommandAnswer answer = answered.get_future().get();
  ASSERT_EQ(answer.kind, CommandAnswer::Kind::Error);
  EXPECT_TRUE(answer.error.starts_with("Erro na thread de geometria: a tarefa ")) << answer.error;
  EXPECT_TRUE(answer.error.ends_with(" falhou: memória esgotada")) << answer.error;
}

TEST(TaskRuntime, ATimedTaskRunsAfterItsDelayAndAPendingOneDoesNotHoldTheRuntimeOpen) {
  std::promise<void> ran;
  {
    TaskRuntime runtime;
    runtime.after(std::chrono::milliseconds(1), [&] { ran.set_value(); });
    // Waiting here keeps the runtime alive until the short task has run, since leaving the block
    // cancels tasks that are still pending.
    ran.get_future().wait();
    runtime.after(std::chrono::hours(1), [] { ADD_FAILURE() << "ran after the runtime ended"; });
  }  // the hour-long wait is cancelled, not waited for
}

TEST(BlockingAnswer, EachJobHasItsText) {
  EXPECT_EQ(failed_task_text(BlockingJob::Export, "x"), "Erro na thread de exportação: x");
  EXPECT_EQ(failed_task_text(BlockingJob::Print, "x"), "Erro na thread de impressão: x");
  EXPECT_EQ(failed_task_text(BlockingJob::Write, "x"), "Erro na thread de escrita: x");
  EXPECT_EQ(failed_task_text(BlockingJob::Signature, "x"), "Erro na thread de assinatura: x");
  EXPECT_EQ(failed_task_text(BlockingJob::Other, "x"), "Erro na thread: x");
}

TEST(Reply, AnUnansweredCallIsStillAnsweredOnce) {
  int calls = 0;
  std::string error;
  {
    Reply reply([&](CommandAnswer answer) {
      ++calls;
      error = answer.error;
    });
    // The copy shares the duty to answer with the first Reply. Both go away unused here, and the
    // callback must run once, not once for each.
    Reply copy = reply;
  }
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(error.empty());

  calls = 0;
  {
    Reply reply([&](CommandAnswer) { ++calls; });
    reply(CommandAnswer::of_json("1"));
    // The second answer is dropped, and the destructor adds none because the call has already been
    // answered.
    reply(CommandAnswer::of_json("2"));
  }
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace tavro::app
