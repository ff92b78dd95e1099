// The command layer: a few calls, each a command of the table with fuzzed JSON arguments, through the
// dispatcher and its document store. Every path the calls can name lies in a scratch folder made at
// start, which holds a small DWFx, DWF and PDF and is the working folder while the calls run; nothing
// else of the file system is written.
//
// Input: up to kMaxCalls lines; a line's first byte picks the command, the rest is its arguments. The
// documents a call can name are those its input opened: earlier inputs' documents have unknown ids.
// Before a call "$" becomes the scratch folder (with a final "/"), "@0" to "@9" the id of the first
// to tenth document a call answered. Lines holding "/", "\" or ".." are refused, so no path leaves
// the folder. The commands are those of dispatch_commands.hpp.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/dispatch/dispatcher.hpp"
#include "core/support/json.hpp"
#include "fuzz/harness/dispatch_commands.hpp"
#include "fuzz/harness/scratch_file.hpp"
#include "tools/fixtures/dwf_package_builder.hpp"
#include "tools/fixtures/pdf_file_builder.hpp"
#include "tools/fixtures/sheet_set_dwfx.hpp"
#include "tools/fixtures/w2d_stream_writer.hpp"

namespace {

using namespace tavro;

constexpr std::size_t kMaxCalls = 8;
constexpr std::size_t kMaxDocuments = 10;
const std::array<std::string_view, 3> kFixtureNames{"a.dwfx", "b.dwf", "c.pdf"};

// Two small sheets with a layer, a line and a text each. The sheets of every fixture are a couple of
// inches wide: the raster export and the print then draw a few hundred pixels a side, not millions.
std::vector<std::uint8_t> small_pdf() {
  fixtures::PdfFileBuilder builder;
  const int layer = builder.add("<< /Type /OCG /Name (Estrutura) >>");
  const int font = builder.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  const std::string resources = " /Resources << /Font << /F1 " + fixtures::pdf_ref(font) + " >> /Properties << /L0 " +
                                fixtures::pdf_ref(layer) + " >> >>";
  std::vector<std::string> pages;
  for (const char* number : {"1", "2"}) {
    const int content = builder.add_stream(
        "", std::string("/OC /L0 BDC 10 10 m 130 90 l S EMC BT /F1 12 Tf 20 50 Td (Folha ") + number + ") Tj ET");
    pages.push_back("/Contents " + fixtures::pdf_ref(content) + resources);
  }
  const std::string layers = "[" + fixtures::pdf_ref(layer) + "]";
  return fixtures::pdf_with_pages(builder, pages, "/MediaBox [0 0 144 108]",
                                  "/OCProperties << /OCGs " + layers + " /D << /Order " + layers + " >> >>");
}

void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The scratch folder, made once a process and removed at its end; temporaries and print files go there too.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (fuzz::scratch_root() / "tavro-fuzz-dispatch-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
    write_file(path_ / kFixtureNames[0],
               fixtures::sheet_set_dwfx_package({{"Planta", 192, 144, "<Path Data=\"M 0,0 L 100,100\" Stroke=\"#FF0000\"/>"},
                                                 {"Corte", 144, 96, ""}}));
    fixtures::DwfPackageSpec dwf;
    fixtures::DwfSectionSpec section;
    section.title = "Folha";
    section.resources = {{"2d streaming graphics", "s.w2d", ""}};
    dwf.sections = {section};
    dwf.entries = {{"s.w2d", fixtures::W2dStreamWriter().header().line(0, 0, 100, 50).end().bytes()}};
    write_file(path_ / kFixtureNames[1], fixtures::build_dwf_package(dwf));
    write_file(path_ / kFixtureNames[2], small_pdf());
    for (const char* variable : {"TMPDIR", "HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
      setenv(variable, path_.c_str(), 1);
  }
  ~ScratchFolder() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

const std::filesystem::path& scratch_folder() {
  static const ScratchFolder folder;
  return folder.path();
}

// A dispatcher costs threads to start; one serves this many inputs before a fresh one (with an empty
// document store) takes over, so the documents the calls open do not pile up.
constexpr int kInputsPerDispatcher = 256;

std::shared_ptr<app::AppState> current_state;
std::unique_ptr<app::Dispatcher> current_dispatcher;

// Its worker threads end before the leak check at exit, so what they hold is not counted as lost. The
// documents it holds are kept to the very end: by now the PDF library may have torn down statics it made
// after this handler was registered, which destroying a loaded PDF still uses.
void end_dispatcher() {
  static const auto* const kept = new std::shared_ptr<app::AppState>(std::move(current_state));
  static_cast<void>(kept);
  current_dispatcher.reset();
}

app::Dispatcher& dispatcher() {
  static int served = 0;
  if (!current_dispatcher) std::atexit(end_dispatcher);
  if (!current_dispatcher || ++served == kInputsPerDispatcher) {
    current_dispatcher.reset();
    current_state = std::make_shared<app::AppState>();
    current_dispatcher = std::make_unique<app::Dispatcher>(current_state, app::ShellHooks{});
    served = 0;
  }
  return *current_dispatcher;
}

// What the calls wrote is removed; the fixtures stay.
void clear_scratch_folder() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(scratch_folder(), error)) {
    const std::string name = entry.path().filename().string();
    bool fixture = false;
    for (const std::string_view kept : kFixtureNames) fixture = fixture || name == kept;
    if (!fixture) std::filesystem::remove_all(entry.path(), error);
  }
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

std::string with_names(std::string arguments, const std::vector<std::string>& documents) {
  replace_all(arguments, "$", scratch_folder().string() + "/");
  for (std::size_t n = 0; n < documents.size(); ++n) replace_all(arguments, "@" + std::to_string(n), documents[n]);
  return arguments;
}

app::CommandAnswer call(app::Dispatcher& dispatcher, std::string_view name, const std::string& arguments) {
  auto answer = std::make_shared<std::promise<app::CommandAnswer>>();
  auto future = answer->get_future();
  if (!dispatcher.dispatch(name, arguments, [answer](app::CommandAnswer a) { answer->set_value(std::move(a)); }))
    std::abort();  // every name of the list is a command
  return future.get();
}

void remember_document(const app::CommandAnswer& answer, std::vector<std::string>& documents) {
  if (answer.kind != app::CommandAnswer::Kind::Json || documents.size() >= kMaxDocuments) return;
  const auto json = parse_json_strict(answer.json);
  if (!json || !json->is_object()) return;
  const auto id = json->find("id");
  if (id != json->end() && id->is_string()) documents.push_back(id->get<std::string>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < input.size() && lines.size() < kMaxCalls;) {
    const std::size_t end = std::min(input.find('\n', start), input.size());
    const std::string_view line = input.substr(start, end - start);
    if (line.find_first_of("/\\") != std::string_view::npos || line.find("..") != std::string_view::npos) return 0;
    if (!line.empty()) lines.push_back(line);
    start = end + 1;
  }
  if (lines.empty()) return 0;
  // Relative paths resolve in the scratch folder while the calls run (each call is answered before the
  // next); the fuzzer's own folder is back before it writes its corpus.
  const std::filesystem::path fuzzer_folder = std::filesystem::current_path();
  std::filesystem::current_path(scratch_folder());
  std::vector<std::string> documents;
  app::Dispatcher& calls = dispatcher();
  for (const std::string_view line : lines) {
    const std::string_view name =
        fuzz::kDispatchCommands[static_cast<unsigned char>(line[0]) % fuzz::kDispatchCommands.size()];
    remember_document(call(calls, name, with_names(std::string(line.substr(1)), documents)), documents);
  }
  clear_scratch_folder();
  std::filesystem::current_path(fuzzer_folder);
  return 0;
}
