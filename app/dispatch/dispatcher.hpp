#pragma once

#include <memory>
#include <string_view>

#include "app/dispatch/command_answer.hpp"
#include "app/state/app_state.hpp"

namespace tavro::app {

// Matches a command name against the command table and runs the command as a task on the runtime's
// worker threads. Safe to call from any thread; the destructor waits for every accepted call.
class Dispatcher {
 public:
  Dispatcher(std::shared_ptr<AppState> state, ShellHooks hooks);
  ~Dispatcher();
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  // False, without calling done, when name is none of the commands (compared byte for byte).
  // Otherwise returns at once; done is called exactly once, from a worker thread, with the answer.
  // arguments_json is the JSON object of the call's arguments.
  bool dispatch(std::string_view name, std::string_view arguments_json, AnswerHandler done);
  // The same for a host that writes a JSON answer given in pieces (CommandAnswer::json_pieces) as it
  // passes it on; dispatch gives every JSON answer whole, in json.
  bool dispatch_in_pieces(std::string_view name, std::string_view arguments_json, AnswerHandler done);

 private:
  bool spawn_call(std::string_view name, std::string_view arguments_json, AnswerHandler done, bool in_pieces);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tavro::app
