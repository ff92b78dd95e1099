/*
 * Takes a command name with its arguments as JSON text and runs the command as a task. spawn_call
 * looks up the name, copies the arguments and queues run_command, which parses them, checks them
 * against the entry's specs and calls the handler with a Reply. The table is filled during
 * construction and only read afterwards, so tasks share it without a lock.
 */
#include "app/dispatch/dispatcher.hpp"

#include <exception>
#include <string>

#include "app/commands/command_groups.hpp"
#include "app/dispatch/command_table.hpp"
#include "app/dispatch/reply.hpp"
#include "core/support/secret_wipe.hpp"
#include "app/runtime/task_runtime.hpp"
#include "core/support/json.hpp"

namespace tavro::app {
namespace {

// find returns the first match, so if two groups added the same name, the one registered earlier
// would win.
CommandTable full_command_table() {
  CommandTable table;
  register_viewer_commands(table);
  register_document_commands(table);
  register_measure_commands(table);
  register_export_commands(table);
  register_convert_commands(table);
  register_sign_commands(table);
  register_compare_commands(table);
  return table;
}

// The arguments may carry a PIN: every copy made here is wiped once the handler has taken its own.
void run_command(const CommandEntry& entry, const CommandContext& context, const std::string& arguments_json,
                 Reply reply) {
  try {
    auto arguments = parse_json_strict(arguments_json);
    if (!arguments) {
      reply.error("Argumentos inválidos no comando `" + std::string(entry.name) + "`: " + arguments.error());
      return;
    }
    auto args = read_command_args(entry.name, entry.args, *arguments);
    // The texts have been copied into args by now. Wiping before the error check clears the parsed
    // JSON even when the arguments were refused.
    wipe_texts(*arguments);
    if (!args) {
      reply.error(std::move(args).error());
      return;
    }
    // args is passed by reference and wiped once the handler returns, so work left for a
    // continuation must hold its own copies.
    entry.handler(context, *args, reply);
    args->wipe_texts();
  } catch (const std::exception& e) {
    // The exception ends here as an error answer instead of leaving the task.
    reply.error(internal_error_text(e.what()));
  } catch (...) {
    reply.error(internal_error_text("falha desconhecida"));
  }
}

}  // namespace

struct Dispatcher::Impl {
  Impl(std::shared_ptr<AppState> state, ShellHooks hooks)
      : runtime(std::make_unique<TaskRuntime>()),
        table(full_command_table()),
        context{std::move(state), std::move(hooks), *runtime} {}
  // Every task reads the table and the context, so they must outlive the runtime's wait.
  ~Impl() { runtime.reset(); }

  // Declared first because context binds a reference to *runtime and members are built in
  // declaration order. That same order would destroy it last, after the table and context, hence
  // the explicit reset in the destructor.
  std::unique_ptr<TaskRuntime> runtime;
  const CommandTable table;
  const CommandContext context;
};

Dispatcher::Dispatcher(std::shared_ptr<AppState> state, ShellHooks hooks)
    : impl_(std::make_unique<Impl>(std::move(state), std::move(hooks))) {}

// Defined where Impl is complete, which std::unique_ptr needs in order to delete it.
Dispatcher::~Dispatcher() = default;

bool Dispatcher::dispatch(std::string_view name, std::string_view arguments_json, AnswerHandler done) {
  return spawn_call(name, arguments_json, std::move(done), false);
}

bool Dispatcher::dispatch_in_pieces(std::string_view name, std::string_view arguments_json, AnswerHandler done) {
  return spawn_call(name, arguments_json, std::move(done), true);
}

bool Dispatcher::spawn_call(std::string_view name, std::string_view arguments_json, AnswerHandler done,
                            bool in_pieces) {
  const CommandEntry* entry = impl_->table.find(name);
  // On false, done is never called. True means only that the call was queued, not that it
  // succeeded.
  if (entry == nullptr) return false;
  Impl& impl = *impl_;
  // entry stays valid because the table no longer changes and outlives the runtime. The arguments
  // are copied since the caller's view may end before the task runs, and mutable lets the task
  // wipe that copy.
  impl.runtime->spawn([&impl, entry, arguments = std::string(arguments_json),
                       reply = Reply(std::move(done), in_pieces)]() mutable {
    run_command(*entry, impl.context, arguments, reply);
    wipe(arguments);
  });
  return true;
}

}  // namespace tavro::app
