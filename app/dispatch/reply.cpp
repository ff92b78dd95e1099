/*
 * Delivers one answer per call through a state block that the copies of a Reply share.
 */
#include "app/dispatch/reply.hpp"

namespace tavro::app {

struct Reply::State {
  AnswerHandler done;
  bool in_pieces = false;
  std::atomic<bool> answered{false};

  void answer(CommandAnswer answer) {
    // exchange hands back the old value, so of two racing answers only the first sees false and
    // reaches done.
    if (answered.exchange(true)) return;
    done(std::move(answer));
  }
  // Runs when the last copy goes; after a real answer the flag makes it do nothing.
  ~State() { answer(CommandAnswer::of_error("O comando terminou sem resposta")); }
};

Reply::Reply(AnswerHandler done, bool in_pieces) : state_(std::make_shared<State>()) {
  state_->done = std::move(done);
  state_->in_pieces = in_pieces;
}

bool Reply::in_pieces() const { return state_->in_pieces; }

void Reply::operator()(CommandAnswer answer) const { state_->answer(std::move(answer)); }

std::string internal_error_text(std::string_view what) { return "Erro interno: " + std::string(what); }

}  // namespace tavro::app
