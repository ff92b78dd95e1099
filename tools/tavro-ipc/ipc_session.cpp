#include "tools/tavro-ipc/ipc_session.hpp"

#include <future>
#include <memory>

#include "core/support/argument_excerpt.hpp"
#include "core/support/base64.hpp"
#include "core/support/secret_wipe.hpp"
#include "core/support/json.hpp"

namespace tavro::ipc {
namespace {

std::string error_line(const std::string& text) { return dump_json(Json{{"err", text}}); }

// The answer line of one input line. The line's arguments may carry a PIN: the copies made here are
// wiped once the dispatcher has its own.
std::string run_call(app::Dispatcher& dispatcher, const std::string& line) {
  auto call = parse_json_strict(line);
  if (!call) return error_line("Linha inválida: " + call.error());
  if (!call->is_object()) return error_line("Linha inválida: esperado um objeto JSON");
  const auto name = call->find("cmd");
  if (name == call->end() || !name->is_string()) return error_line("Linha inválida: falta \"cmd\"");
  const std::string command = name->get<std::string>();
  const auto args = call->find("args");
  std::string arguments = args == call->end() ? "{}" : dump_json(*args);
  wipe_texts(*call);

  auto answer = std::make_shared<std::promise<app::CommandAnswer>>();
  auto answered = answer->get_future();
  const bool accepted = dispatcher.dispatch(
      command, arguments, [answer](app::CommandAnswer result) { answer->set_value(std::move(result)); });
  wipe(arguments);
  if (!accepted) return error_line("Comando desconhecido: " + argument_excerpt(command));
  return answer_line(answered.get());
}

}  // namespace

std::string answer_line(const app::CommandAnswer& answer) {
  switch (answer.kind) {
    case app::CommandAnswer::Kind::Json: return "{\"ok\":" + answer.json + "}";
    case app::CommandAnswer::Kind::Bytes: return "{\"bytes\":\"" + base64_encode(answer.bytes) + "\"}";
    case app::CommandAnswer::Kind::Error: return error_line(answer.error);
  }
  return error_line("resposta desconhecida");
}

void run_ipc_session(app::Dispatcher& dispatcher, std::istream& input, std::ostream& output) {
  std::string line;
  while (std::getline(input, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    output << run_call(dispatcher, line) << '\n' << std::flush;
    wipe(line);
  }
}

}  // namespace tavro::ipc
