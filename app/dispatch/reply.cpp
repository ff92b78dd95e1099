#include "app/dispatch/reply.hpp"

namespace tavro::app {

struct Reply::State {
  AnswerHandler done;
  std::atomic<bool> answered{false};

  void answer(CommandAnswer answer) {
    if (answered.exchange(true)) return;
    done(std::move(answer));
  }
  ~State() { answer(CommandAnswer::of_error("O comando terminou sem resposta")); }
};

Reply::Reply(AnswerHandler done) : state_(std::make_shared<State>()) { state_->done = std::move(done); }

void Reply::operator()(CommandAnswer answer) const { state_->answer(std::move(answer)); }

std::string internal_error_text(std::string_view what) { return "Erro interno: " + std::string(what); }

}  // namespace tavro::app
