#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "app/dispatch/command_answer.hpp"

namespace tavro::app {

// The answer channel of one call, shared by the call's task and its continuations. The first answer
// goes to the handler; should every copy be dropped unanswered, the call is answered with an error, so
// the handler always runs exactly once.
class Reply {
 public:
  // in_pieces: the host takes JSON answers in pieces (Dispatcher::dispatch_in_pieces).
  explicit Reply(AnswerHandler done, bool in_pieces = false);

  bool in_pieces() const;
  void operator()(CommandAnswer answer) const;
  void error(std::string text) const { (*this)(CommandAnswer::of_error(std::move(text))); }

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// The answer of a command whose own code failed unexpectedly (out of memory, a library fault).
std::string internal_error_text(std::string_view what);

}  // namespace tavro::app
