#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "app/dispatch/command_answer.hpp"
#include "app/dispatch/command_args.hpp"
#include "app/dispatch/reply.hpp"
#include "app/runtime/task_runtime.hpp"
#include "app/state/app_state.hpp"

namespace tavro::app {

// What every command can reach; it outlives every task of the dispatcher that owns it.
struct CommandContext {
  std::shared_ptr<AppState> state;
  ShellHooks hooks;
  TaskRuntime& runtime;
};

// Runs on a worker with the checked arguments; answers through reply, now or from a continuation.
using CommandHandler = std::function<void(const CommandContext&, const CommandArgs&, Reply)>;

struct CommandEntry {
  std::string_view name;
  std::vector<ArgSpec> args;
  CommandHandler handler;
};

// The commands by exact name, in the order they were added.
class CommandTable {
 public:
  void add(CommandEntry entry) { entries_.push_back(std::move(entry)); }
  const CommandEntry* find(std::string_view name) const;
  const std::vector<CommandEntry>& entries() const { return entries_; }

 private:
  std::vector<CommandEntry> entries_;
};

// A handler for a command that answers within its own task.
CommandHandler immediate(CommandAnswer (*command)(const CommandContext&, const CommandArgs&));
// A handler for a command whose subsystem is not part of this version: it answers a clear text.
CommandHandler unavailable(std::string_view name);
std::string unavailable_text(std::string_view name);

}  // namespace tavro::app
