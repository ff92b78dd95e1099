#include "tools/tavro-ipc/ipc_session.hpp"

#include <algorithm>
#include <future>
#include <memory>
#include <span>
#include <vector>

#include "core/support/argument_excerpt.hpp"
#include "core/support/base64.hpp"
#include "core/support/secret_wipe.hpp"
#include "core/support/json.hpp"

namespace tavro::ipc {
namespace {

// Bytes encoded per piece of a binary answer: a whole number of base64 groups, so the pieces join into
// the encoding of the whole. A piece's text stays under the allocator's mapping threshold, so every
// answer reuses memory already paged in instead of mapping and faulting in a fresh buffer.
constexpr std::size_t kBase64PieceBytes = 3 << 14;

std::string error_line(const std::string& text) { return dump_json(Json{{"err", text}}); }

void write_base64(std::ostream& output, std::span<const std::uint8_t> bytes) {
  const auto piece = std::make_unique_for_overwrite<char[]>(base64_size(kBase64PieceBytes));
  for (std::size_t at = 0; at < bytes.size(); at += kBase64PieceBytes) {
    const auto part = bytes.subspan(at, std::min(kBase64PieceBytes, bytes.size() - at));
    base64_write(part, piece.get());
    output.write(piece.get(), static_cast<std::streamsize>(base64_size(part.size())));
  }
}

// The pieces' bytes as one base64 text: they are gathered into runs of kBase64PieceBytes, so that
// only the last run may end in padding.
void write_base64(std::ostream& output, const BytePieces& pieces) {
  std::vector<std::uint8_t> run;
  run.reserve(kBase64PieceBytes);
  for (std::size_t i = 0; i < pieces.count(); ++i) {
    for (auto rest = pieces.piece(i); !rest.empty();) {
      const std::size_t taken = std::min(rest.size(), kBase64PieceBytes - run.size());
      run.insert(run.end(), rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(taken));
      rest = rest.subspan(taken);
      if (run.size() < kBase64PieceBytes) continue;
      write_base64(output, run);
      run.clear();
    }
  }
  write_base64(output, run);
}

// False when writing failed part way, the line being left unfinished.
bool write_json_pieces(std::ostream& output, const app::JsonPieces& pieces) {
  try {
    pieces([&output](std::string_view piece) { output << piece; });
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Writes one answer line: {"ok": RESULT}, {"bytes": BASE64} or {"err": TEXT}, the large ones as they are,
// never copied whole.
void write_answer_line(std::ostream& output, const app::CommandAnswer& answer) {
  switch (answer.kind) {
    case app::CommandAnswer::Kind::Json:
      output << "{\"ok\":";
      if (!answer.json_pieces) {
        output << answer.json;
      } else if (!write_json_pieces(output, answer.json_pieces)) {
        // A broken line, which no reader takes for an answer; it still ends, so the next answer keeps its own.
        output << '\n';
        return;
      }
      output << "}\n";
      return;
    case app::CommandAnswer::Kind::Bytes:
      output << "{\"bytes\":\"";
      write_base64(output, *answer.bytes);
      output << "\"}\n";
      return;
    case app::CommandAnswer::Kind::Pieces:
      output << "{\"bytes\":\"";
      write_base64(output, *answer.pieces);
      output << "\"}\n";
      return;
    case app::CommandAnswer::Kind::Error: output << error_line(answer.error) << '\n'; return;
  }
  output << error_line("resposta desconhecida") << '\n';
}

// Writes the answer line of one input line. The line's arguments may carry a PIN: the copies made here
// are wiped once the dispatcher has its own.
void run_call(app::Dispatcher& dispatcher, const std::string& line, std::ostream& output) {
  const auto refuse = [&output](const std::string& text) { output << error_line(text) << '\n'; };
  auto call = parse_json_strict(line);
  if (!call) return refuse("Linha inválida: " + call.error());
  if (!call->is_object()) return refuse("Linha inválida: esperado um objeto JSON");
  const auto name = call->find("cmd");
  if (name == call->end() || !name->is_string()) return refuse("Linha inválida: falta \"cmd\"");
  const std::string command = name->get<std::string>();
  const auto args = call->find("args");
  std::string arguments = args == call->end() ? "{}" : dump_json(*args);
  wipe_texts(*call);

  auto answer = std::make_shared<std::promise<app::CommandAnswer>>();
  auto answered = answer->get_future();
  const bool accepted = dispatcher.dispatch_in_pieces(
      command, arguments, [answer](app::CommandAnswer result) { answer->set_value(std::move(result)); });
  wipe(arguments);
  if (!accepted) return refuse("Comando desconhecido: " + argument_excerpt(command));
  write_answer_line(output, answered.get());
}

}  // namespace

void run_ipc_session(app::Dispatcher& dispatcher, std::istream& input, std::ostream& output) {
  std::string line;
  while (std::getline(input, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    run_call(dispatcher, line, output);
    output << std::flush;
    wipe(line);
  }
}

}  // namespace tavro::ipc
