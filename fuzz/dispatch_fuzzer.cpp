// The command layer as the headless host drives it: each input line a call {"cmd": ..., "args": ...}
// read by the IPC session, matched by the dispatcher and run against a fresh application state.
// Every path argument is brought inside this process's folder of small drawings (a plain name in it),
// so that no call writes outside it or opens anything but its regular files; a document id "#N" is the
// id of the N-th document this input opened. The card and network commands are left out. A command
// that fails with an internal error (an exception escaped it) is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/dispatch/dispatcher.hpp"
#include "core/support/json.hpp"
#include "fuzz/harness/dispatch_folder.hpp"
#include "tools/tavro-ipc/ipc_session.hpp"

namespace {

using tavro::Json;

// Calls an input may make: a few edits and outputs of a couple of documents.
constexpr std::size_t kMaxCalls = 8;

const std::set<std::string, std::less<>> kLeftOut = {"sign_document", "cmd_sign_init", "cmd_sign_complete",
                                                     "list_smart_card_readers", "list_certificates"};

bool is_path_key(std::string_view key) { return key == "path" || key.ends_with("Path"); }

// "#N" as the N-th id opened so far; anything else as it is.
Json document_id(const Json& value, const std::vector<std::string>& ids) {
  if (!value.is_string()) return value;
  const std::string& text = value.get_ref<const std::string&>();
  if (text.size() < 2 || text[0] != '#') return value;
  const std::size_t n = static_cast<std::size_t>(text[1] - '0');
  return n < ids.size() ? Json(ids[n]) : value;
}

void restrict_arguments(Json& args, const tavro::fuzz::DispatchFolder& folder, const std::vector<std::string>& ids) {
  if (!args.is_object()) return;
  for (auto& [key, value] : args.items()) {
    if (is_path_key(key) && value.is_string()) value = folder.inside(value.get<std::string>()).string();
    if (key == "docId" || key.starts_with("docId")) value = document_id(value, ids);
    if (key == "docIds" && value.is_array()) {
      for (Json& item : value) item = document_id(item, ids);
    }
  }
}

// The id an answer line gives a new document.
void remember_document(const std::string& answer, std::vector<std::string>& ids) {
  const auto line = tavro::parse_json_strict(answer);
  if (!line || !line->is_object()) return;
  const auto ok = line->find("ok");
  if (ok == line->end() || !ok->is_object()) return;
  const auto id = ok->find("id");
  if (id != ok->end() && id->is_string()) ids.push_back(id->get<std::string>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const tavro::fuzz::DispatchFolder folder;
  std::istringstream lines(std::string(reinterpret_cast<const char*>(data), size));
  std::vector<std::string> ids;
  {
    tavro::app::Dispatcher dispatcher(std::make_shared<tavro::app::AppState>(), {});
    std::string line;
    for (std::size_t calls = 0; calls < kMaxCalls && std::getline(lines, line);) {
      auto call = tavro::parse_json_strict(line);
      if (call && call->is_object()) {
        const auto name = call->find("cmd");
        if (name != call->end() && name->is_string() && kLeftOut.contains(name->get<std::string>())) continue;
        if (const auto args = call->find("args"); args != call->end()) restrict_arguments(*args, folder, ids);
        line = tavro::dump_json(*call);
      }
      ++calls;
      std::istringstream one(line);
      std::ostringstream answer;
      tavro::ipc::run_ipc_session(dispatcher, one, answer);
      const std::string& text = answer.str();
      if (text.starts_with("{\"err\":\"Erro interno") || text.starts_with("{\"err\":\"Erro na thread")) {
        std::fprintf(stderr, "internal error for %s: %s\n", line.c_str(), text.c_str());
        std::abort();
      }
      remember_document(text, ids);
    }
  }
  folder.reset();
  return 0;
}
