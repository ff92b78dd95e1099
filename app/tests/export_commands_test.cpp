/*
 * Sends export, save-as-PDF and print commands through a Dispatcher and checks the answers, the
 * events and the files on disk. The fixture holds one three-sheet document in a shared AppState,
 * and its hooks record opened paths and events under a mutex. Tests that cancel, watch or hold
 * exports build another Dispatcher over the same state with their own progress hook, so a cancel
 * made through the state reaches the export under way. Output is judged by file bytes, by poppler
 * tools or by opening the PDF again. The PrintFiles tests call the print-file functions directly
 * and age files by setting their write times.
 */
#include <sys/stat.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "app/files/print_file.hpp"
#include "app/tests/dispatch_call.hpp"
#include "core/support/json.hpp"
#include "tools/fixtures/ci_requirement.hpp"
#include "tools/fixtures/peer_tool.hpp"
#include "tools/fixtures/scratch_dir.hpp"

namespace tavro::app {
namespace {

using testing::call;

// One diagonal stroke runs from the origin to the far corner, so a vector export has something to
// draw and no image. The sheets share a name and are told apart by their size.
Page sheet(double width, double height) {
  Page page;
  page.name = "Folha";
  page.width = width;
  page.height = height;
  page.primitives.push_back(Line{{.dash = {}, .color = {0, 0, 0, 1}, .width = 4}, 0, 0, width, height});
  return page;
}

// Binary mode keeps the bytes unchanged, so two results can be compared as files. A file that
// can't be opened gives an empty string, not an error.
std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string pdfinfo(const std::filesystem::path& path) { return fixtures::run_tool({"pdfinfo", path.string()}).output; }

// pdfimages -list: the width of each image, in page order.
std::vector<int> image_widths(const std::filesystem::path& path) {
  std::istringstream lines(fixtures::run_tool({"pdfimages", "-list", path.string()}).output);
  std::vector<int> widths;
  std::string line;
  // The first two lines are the column names and a rule. They are dropped before parsing, so a PDF
  // without images gives an empty vector. The loop also ends early if the output is shorter than
  // that.
  for (int header = 0; header < 2 && std::getline(lines, line); ++header) {
  }
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string page, num, type;
    int width = 0;
    fields >> page >> num >> type >> width;
    widths.push_back(width);
  }
  return widths;
}

class ExportCommands : public ::testing::Test {
 protected:
  fixtures::ScratchDir dir;
  std::shared_ptr<AppState> state = std::make_shared<AppState>();
  std::mutex mutex;
  std::vector<std::string> opened;
  std::vector<Json> events;
  // The hooks may run on another thread than the test, hence the lock around each push. The
  // dispatcher is declared after the mutex and both vectors, so it is destroyed before the things
  // its hooks use.
  Dispatcher dispatcher{state, ShellHooks{.open_new_window = {},
                                          .open_print_file =
                                              [this](const std::string& path) -> Result<Unit, std::string> {
                                                std::lock_guard lock(mutex);
                                                opened.push_back(path);
                                                return Unit{};
                                              },
                                          .emit_event =
                                              [this](const std::string& event, const Json& payload) {
                                                std::lock_guard lock(mutex);
                                                events.push_back(Json{{"event", event}, {"payload", payload}});
                                              }}};
  // The widths 1122.52, 400 and 300 all differ, so an image width in the output tells which sheet
  // it came from. This member needs state to be built already, and so must stay below it.
  std::string id = state->add_document([] {
    Document document;
    document.pages = {sheet(1122.52, 793.7), sheet(400, 300), sheet(300, 400)};
    return document;
  }());

  CommandAnswer run(std::string_view name, const Json& args) { return *call(dispatcher, name, dump_json(args)); }
  // For commands that must fail. A wrong kind is recorded without stopping, and the error text is
  // still returned, so callers may compare it or ignore it.
  std::string error(std::string_view name, const Json& args) {
    const CommandAnswer answer = run(name, args);
    EXPECT_EQ(answer.kind, CommandAnswer::Kind::Error) << answer.json;
    return answer.error;
  }
  // For commands that must succeed. ASSERT_EQ returns from this helper alone: the calling test
  // records the failure but goes on to its next line.
  void ok(std::string_view name, const Json& args) {
    const CommandAnswer answer = run(name, args);
    ASSERT_EQ(answer.kind, CommandAnswer::Kind::Json) << answer.error;
  }
};

TEST_F(ExportCommands, FailuresAnswerTheirMessagesAndWriteNothing) {
  const auto path = (dir.path() / "out.pdf").string();
  struct Case {
    const char* command;
    Json args;
    std::string message;
  };
  // No case but the raster one sets vectorial, and the plain export_pdf answers with the vectorial
  // message, so vector output is the default. The same bad selection is worded differently by each
  // route: sheet 99 of three gives the indices [99] in vector output, but a message without
  // indices in raster.
  const Case cases[] = {
      {"export_pdf", {{"docId", "nenhum"}, {"outputPath", path}}, "Documento não encontrado"},
      {"print_document", {{"docId", "nenhum"}}, "Documento não encontrado"},
      {"save_as_pdf", {{"docId", "nenhum"}, {"outputPath", path}}, "Documento não encontrado"},
      {"export_pdf",
       {{"docId", id}, {"outputPath", path}, {"pageIndices", {99}}},
       "Erro na exportação vectorial: Selecção de páginas inválida (índices: [99])"},
      {"export_pdf",
       {{"docId", id}, {"outputPath", path}, {"pageIndices", {99}}, {"vectorial", false}},
       "Nenhuma página válida seleccionada"},
      {"save_as_pdf",
       {{"docId", id}, {"outputPath", path}, {"pageIndices", {5, 7}}},
       "Erro ao exportar PDF: Selecção de páginas inválida (índices: [5, 7])"},
  };
  for (const Case& c : cases) EXPECT_EQ(error(c.command, c.args), c.message) << c.command << " " << c.args;
  EXPECT_FALSE(std::filesystem::exists(path));

  // The folder sem-pasta is never created, so here the selection is good and it is the opening of
  // the output that fails. The system's own error text ends the message, after a prefix that
  // differs by command.
  const auto missing = (dir.path() / "sem-pasta" / "out.pdf").string();
  EXPECT_EQ(error("export_pdf", {{"docId", id}, {"outputPath", missing}}),
            "Erro ao guardar ficheiro: No such file or directory");
  EXPECT_EQ(error("save_as_pdf", {{"docId", id}, {"outputPath", missing}}),
            "Erro ao escrever PDF: No such file or directory");
}

TEST_F(ExportCommands, AFailedExportLeavesThePreviousFile) {
  const auto path = dir.path() / "planta.pdf";
  ok("export_pdf", {{"docId", id}, {"outputPath", path.string()}});
  const std::string before = file_text(path);
  // Without this check the comparison below could pass on two empty strings, because file_text
  // gives one for a file that is not there.
  ASSERT_TRUE(before.starts_with("%PDF-"));
  error("export_pdf", {{"docId", id}, {"outputPath", path.string()}, {"pageIndices", {99}}});
  error("save_as_pdf", {{"docId", id}, {"outputPath", path.string()}, {"pageIndices", {99}}});
  EXPECT_EQ(file_text(path), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // no temporary left
}

TEST_F(ExportCommands, RasterAndVectorExportsOfOneSelectionAgree) {
  if (!fixtures::tool_available("pdfinfo") || !fixtures::tool_available("pdfimages"))
    SKIP_OR_FAIL_UNDER_CI("poppler-utils are not installed");
  const auto vector = dir.path() / "vector.pdf";
  const auto raster = dir.path() / "raster.pdf";
  const auto saved = dir.path() / "saved.pdf";
  // Out of order and with a repeat on purpose. The exports below give two pages, sheet 0 and then
  // sheet 2, so a selection is sorted and its duplicates dropped before anything is drawn.
  const Json selection = {2, 0, 2};
  // The vector export gets another dpi than the raster one, yet their page boxes must agree below:
  // resolution changes the pixels of an image, not the size of the page.
  ok("export_pdf", {{"docId", id}, {"outputPath", vector.string()}, {"pageIndices", selection}, {"dpi", 30}});
  ok("export_pdf",
     {{"docId", id}, {"outputPath", raster.string()}, {"pageIndices", selection}, {"vectorial", false}, {"dpi", 150}});
  ok("save_as_pdf", {{"docId", id}, {"outputPath", saved.string()}, {"pageIndices", selection}, {"annotations", Json::array()}});
  EXPECT_TRUE(std::regex_search(pdfinfo(raster), std::regex(R"(Pages:\s+2\n)")));
  EXPECT_TRUE(std::regex_search(pdfinfo(vector), std::regex(R"(Pages:\s+2\n)")));
  // Sheets measure 96 units to the inch. At 150 dpi sheet 0 is 1122.52 / 96 * 150 = 1753.9,
  // rounded to 1754 pixels, and sheet 2 is 300 / 96 * 150 = 468.75, rounded to 469.
  EXPECT_EQ(image_widths(raster), (std::vector<int>{1754, 469}));
  EXPECT_TRUE(image_widths(vector).empty());
  EXPECT_TRUE(std::regex_search(pdfinfo(saved), std::regex(R"(Pages:\s+2\n)")));
  const std::string raster_boxes = fixtures::run_tool({"pdfinfo", "-f", "1", "-l", "2", "-box", raster.string()}).output;
  const std::string vector_boxes = fixtures::run_tool({"pdfinfo", "-f", "1", "-l", "2", "-box", vector.string()}).output;
  // Cuts out the part of the report from the first page's size up to the file size. The file size
  // itself must stay out, since a raster and a vector file of the same pages differ in it.
  const auto boxes = [](const std::string& info) {
    const auto start = info.find("Page    1 size");
    return info.substr(start, info.find("File size") - start);
  };
  EXPECT_EQ(boxes(raster_boxes), boxes(vector_boxes));

  // The resolution is brought into 72 to 600.
  struct Case {
    double dpi;
    int width;
  };
  // 30 is raised to 72, giving 1122.52 / 96 * 72 = 841.9, so 842 pixels. 1200 is lowered to 600,
  // giving 7015.75, so 7016.
  for (const Case c : {Case{30, 842}, Case{1200, 7016}}) {
    const auto path = dir.path() / ("dpi-" + std::to_string(c.dpi) + ".pdf");
    ok("export_pdf",
       {{"docId", id}, {"outputPath", path.string()}, {"pageIndices", {0}}, {"vectorial", false}, {"dpi", c.dpi}});
    EXPECT_EQ(image_widths(path), std::vector<int>{c.width}) << c.dpi;
  }
}

// Annotations land on the PDF page of their sheet, in raster as in vector output; those of sheets not
// exported are dropped, and none at all leave the file as the writer made it.
TEST_F(ExportCommands, AnnotationsLandOnTheirSheetsPage) {
  // Annotation a is on sheet 2, which is exported below, and b is on sheet 1, which is not.
  // Finding a alone in the reopened file shows both that it was kept and that b was dropped.
  const Json annotations = Json::array({
      {{"id", "a"}, {"mode", "arrow"}, {"pageIndex", 2}, {"points", {{10, 10}, {200, 150}}}, {"measurement", 0},
       {"label", ""}, {"note", "ver"}},
      {{"id", "b"}, {"mode", "line"}, {"pageIndex", 1}, {"points", {{0, 0}, {5, 5}}}, {"measurement", 0}, {"label", ""}}});
  for (const bool vectorial : {false, true}) {
    SCOPED_TRACE(vectorial ? "vector" : "raster");
    const auto path = dir.path() / (vectorial ? "v.pdf" : "r.pdf");
    ok("export_pdf", {{"docId", id}, {"outputPath", path.string()}, {"pageIndices", {2, 0}}, {"vectorial", vectorial},
                      {"dpi", 72}, {"annotations", annotations}});
    const CommandAnswer opened = run("open_file", {{"path", path.string()}});
    ASSERT_EQ(opened.kind, CommandAnswer::Kind::Json) << opened.error;
    const Json info = Json::parse(opened.json);
    ASSERT_EQ(info["annotations"].size(), 1u);
    EXPECT_EQ(info["annotations"][0]["mode"], "arrow");
    // The selection {2, 0} is written as sheets 0 and 2, so sheet 2 becomes the second page and
    // its annotation comes back with index 1, not the 2 it was sent with.
    EXPECT_EQ(info["annotations"][0]["pageIndex"], 1);
  }
  const auto plain = dir.path() / "plain.pdf";
  const auto empty = dir.path() / "empty.pdf";
  ok("export_pdf", {{"docId", id}, {"outputPath", plain.string()}});
  ok("export_pdf", {{"docId", id}, {"outputPath", empty.string()}, {"annotations", Json::array()}});
  EXPECT_EQ(file_text(plain).size(), file_text(empty).size());
  EXPECT_EQ(file_text(empty).find("/Annots"), std::string::npos);
}

TEST_F(ExportCommands, ProgressIsToldPerSheetAndCancelStopsWithoutAFile) {
  const auto path = dir.path() / "progresso.pdf";
  ok("export_pdf", {{"docId", id}, {"outputPath", path.string()}, {"vectorial", false}, {"dpi", 72}, {"exportId", "e1"}});
  {
    // The inner block gives the mutex back before the next command runs. The recording hook takes
    // the same mutex, so holding it across a command that emits an event would block that hook.
    std::lock_guard lock(mutex);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0], (Json{{"event", "export-progress"}, {"payload", {{"exportId", "e1"}, {"done", 1}, {"total", 3}}}}));
    EXPECT_EQ(events[2]["payload"]["done"], 3);
  }
  // Nothing runs under that id any more.
  EXPECT_EQ(run("cancel_export", {{"exportId", "e1"}}).json, "false");

  // Cancelled as soon as the first sheet is told.
  const auto cancelled = dir.path() / "cancelada.pdf";
  // The hook cancels from inside the progress event, using the id the event carries. The cancel
  // therefore arrives after the first sheet is done and before the export can go on, with no
  // timing to get right.
  Dispatcher cancelling{state, ShellHooks{.open_new_window = {}, .open_print_file = {},
                                          .emit_event = [this](const std::string&, const Json& payload) {
                                            state->exports().cancel(payload["exportId"].get<std::string>());
                                          }}};
  const auto answer = *call(cancelling, "export_pdf",
                            dump_json(Json{{"docId", id}, {"outputPath", cancelled.string()}, {"vectorial", false},
                                           {"dpi", 72}, {"exportId", "e2"}}));
  EXPECT_EQ(answer.error, "Exportação cancelada");
  EXPECT_FALSE(std::filesystem::exists(cancelled));
  // The mark left by the cancel is gone once the export has answered, so it does not linger in the
  // shared state under that id.
  EXPECT_FALSE(state->exports().cancelled("e2"));
}

// A vector export goes to the disk as its sheets are drawn, each sheet's annotations with it: at each
// sheet's progress the file beside the target has grown, before the export ends. A cancelled one keeps
// the earlier file.
TEST_F(ExportCommands, AVectorExportGoesToTheDiskAsItsSheetsAreDrawn) {
  const auto folder = dir.path() / "streamed";
  std::filesystem::create_directories(folder);
  std::vector<std::uintmax_t> sizes;
  Dispatcher watching{state, ShellHooks{.open_new_window = {}, .open_print_file = {},
                                        .emit_event = [&](const std::string&, const Json&) {
                                          // Sums every file in the folder because the temporary's
                                          // name is not known here. The folder is new and holds
                                          // nothing else, so the sum is the size of the file being
                                          // written.
                                          std::uintmax_t size = 0;
                                          for (const auto& entry : std::filesystem::directory_iterator(folder))
                                            size += entry.file_size();
                                          sizes.push_back(size);
                                        }}};
  Json annotations = Json::array();
  // 200 lines on each of the three sheets give every sheet a good amount of output, so that growth
  // shows in the file size and not just in a write buffer. With i at 199 a line runs from (10,
  // 209) to (290, 219), inside even the 300 by 400 and 400 by 300 sheets.
  for (int sheet = 0; sheet < 3; ++sheet)
    for (int i = 0; i < 200; ++i)
      annotations.push_back({{"id", std::to_string(sheet) + "-" + std::to_string(i)}, {"mode", "line"},
                             {"pageIndex", sheet}, {"points", {{10, 10 + i}, {290, 20 + i}}}, {"measurement", 0},
                             {"label", ""}});
  const auto path = folder / "planta.pdf";
  const auto answer = *call(watching, "export_pdf",
                            dump_json(Json{{"docId", id}, {"outputPath", path.string()}, {"exportId", "s1"},
                                           {"annotations", annotations}}));
  ASSERT_EQ(answer.kind, CommandAnswer::Kind::Json) << answer.error;
  ASSERT_EQ(sizes.size(), 3u);
  EXPECT_GT(sizes[0], 0u);
  EXPECT_GT(sizes[1], sizes[0]);
  EXPECT_GT(sizes[2], sizes[1]);
  // The last progress event comes before the file is complete: something is still written after
  // the third sheet, so the finished file must be larger than the size seen then.
  EXPECT_LT(sizes[2], std::filesystem::file_size(path));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);  // the temporary became the file

  // Cancelled after its first sheet went to the disk, it leaves the earlier file and no temporary.
  const std::string before = file_text(path);
  Dispatcher cancelling{state, ShellHooks{.open_new_window = {}, .open_print_file = {},
                                          .emit_event = [this](const std::string&, const Json& payload) {
                                            state->exports().cancel(payload["exportId"].get<std::string>());
                                          }}};
  const auto cancelled = *call(cancelling, "export_pdf",
                               dump_json(Json{{"docId", id}, {"outputPath", path.string()}, {"exportId", "s2"},
                                              {"annotations", annotations}}));
  EXPECT_EQ(cancelled.error, "Exportação cancelada");
  EXPECT_EQ(file_text(path), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

// Held exports: each one stops at its first sheet's progress until the gate opens.
struct ExportGate {
  // Guards open, held and answered. One condition variable serves both the exports waiting for
  // open and the test waiting for held, so each change wakes all waiters and each waiter tests its
  // own predicate.
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  std::size_t held = 0, answered = 0;

  // Called from the progress hook, so it blocks the export that raised the event. held counts
  // events, not exports, and once the gate is open later calls pass straight through.
  void hold() {
    std::unique_lock lock(mutex);
    ++held;
    changed.notify_all();
    changed.wait(lock, [this] { return open; });
  }
  // The gate never closes again, so exports that reach their first sheet after this are not
  // stopped.
  void release() {
    std::lock_guard lock(mutex);
    open = true;
    changed.notify_all();
  }
};

TEST_F(ExportCommands, ViewingCallsAnswerWhileExportsRun) {
  ExportGate gate;
  // More exports than the blocking pool has threads, so none is left for a viewing call should they share it.
  const std::size_t exports = 2 * std::max(1u, std::thread::hardware_concurrency()) + 9;
  {
    Dispatcher exporting{state, ShellHooks{.open_new_window = {}, .open_print_file = {},
                                           .emit_event = [&gate](const std::string&, const Json&) { gate.hold(); }}};
    // Opens the gate on every way out of the block, including a failed ASSERT. Being declared
    // after exporting, it is destroyed first, so the held exports can finish before the dispatcher
    // goes away. In the other order the dispatcher would be torn down with its exports still
    // blocked.
    struct Release {
      ExportGate& gate;
      ~Release() { gate.release(); }
    } release{gate};
    for (std::size_t i = 0; i < exports; ++i) {
      const Json args{{"docId", id},
                      {"outputPath", (dir.path() / ("lote-" + std::to_string(i) + ".pdf")).string()},
                      {"vectorial", i % 2 == 0},
                      {"dpi", 72},
                      {"exportId", "lote-" + std::to_string(i)}};
      // The callback runs when an export ends, possibly on another thread, and so counts under the
      // gate's mutex. The gate outlives the dispatcher because it is declared outside this block.
      ASSERT_TRUE(exporting.dispatch("export_pdf", dump_json(args), [&gate](CommandAnswer answer) {
        EXPECT_EQ(answer.kind, CommandAnswer::Kind::Json) << answer.error;
        std::lock_guard lock(gate.mutex);
        ++gate.answered;
        gate.changed.notify_all();
      }));
    }
    {
      // Waits until at least one export is really stopped inside its progress hook. Otherwise the
      // viewing calls could be answered before any export had started, and would prove nothing.
      std::unique_lock lock(gate.mutex);
      gate.changed.wait(lock, [&gate] { return gate.held > 0; });
    }
    for (int page = 0; page < 3; ++page) {
      const auto answer = *call(exporting, "get_page_geometry_bin",
                                dump_json(Json{{"docId", id}, {"pageIndex", page}, {"tolerance", 0.5}}));
      EXPECT_EQ(answer.kind, CommandAnswer::Kind::Pieces) << answer.error;
      EXPECT_EQ(call(exporting, "get_page_svg", dump_json(Json{{"docId", id}, {"pageIndex", page}}))->kind,
                CommandAnswer::Kind::Json);
    }
    // Declared last in the block, so it is unlocked before the Release destructor needs the same
    // mutex to open the gate.
    std::lock_guard lock(gate.mutex);
    EXPECT_EQ(gate.answered, 0u) << "the exports were held while the viewing calls ran";
  }
  // Read without the lock because exporting has been destroyed by now. The full count holds only
  // if that destruction waits for every export to answer.
  EXPECT_EQ(gate.answered, exports);
}

TEST_F(ExportCommands, PrintWritesAPrivateFileAndOpensIt) {
  ok("print_document", {{"docId", id}});
  ok("print_document", {{"docId", id}});
  // Both prints have answered, but opened is still read under the mutex that the hook writes it
  // under.
  std::lock_guard lock(mutex);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_NE(opened[0], opened[1]);
  for (const std::string& path : opened) {
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0) << path;
    // st_mode also holds the file type, so the mask keeps just the permission bits: a regular file
    // with mode 0100600 becomes 0600, readable and writable by its owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u) << path;
    EXPECT_TRUE(std::filesystem::path(path).filename().string().starts_with("tavro_print_")) << path;
    struct stat folder {};
    ASSERT_EQ(::stat(std::filesystem::path(path).parent_path().c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_TRUE(file_text(path).starts_with("%PDF-"));
  }
}

TEST(PrintFiles, OldPrintFilesGoAndNamesNeverClash) {
  fixtures::ScratchDir dir;
  const auto folder = print_folder(dir.path());
  ASSERT_TRUE(folder) << folder.error();
  const auto now = std::chrono::system_clock::now();
  // A stand-alone writer, so the naming and the cleaning up can be tested without rendering a
  // document.
  const PrintFileContent bytes = [](std::FILE* file) -> Result<Unit, std::string> {
    std::fputs("%PDF", file);
    return Unit{};
  };
  const auto old = write_print_file(*folder, now, bytes);
  ASSERT_TRUE(old);
  // 25 hours puts the file just past the one-day age at which print files are removed. Write times
  // use the file clock, which is not the system clock that now comes from.
  std::filesystem::last_write_time(*old, std::filesystem::file_time_type::clock::now() - std::chrono::hours(25));
  // As old as the print file but not named like one: the clean-up must go by name as well as by
  // age.
  const auto keep = *folder / "notas.txt";
  std::ofstream(keep) << "x";
  std::filesystem::last_write_time(keep, std::filesystem::file_time_type::clock::now() - std::chrono::hours(25));

  // The same now is passed to all three writes, so the time can't be what keeps the names apart.
  // The first write clears the aged file and takes over its name, and the second finds that name
  // in use and must choose another.
  const auto first = write_print_file(*folder, now, bytes);
  const auto second = write_print_file(*folder, now, bytes);
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  EXPECT_EQ(*first, *old);  // the old file of that name was removed first, so its name was free
  EXPECT_TRUE(std::filesystem::exists(keep));

  // At start the day-old ones go without waiting for a print.
  std::filesystem::last_write_time(*first, std::filesystem::file_time_type::clock::now() - std::chrono::hours(25));
  remove_old_print_files_at_start(dir.path(), now);
  EXPECT_FALSE(std::filesystem::exists(*first));
  EXPECT_TRUE(std::filesystem::exists(*second));

  // A folder that others may enter is refused, and left alone at start.
  ASSERT_EQ(::chmod(folder->c_str(), 0755), 0);
  EXPECT_FALSE(print_folder(dir.path()));
  // Old enough to be removed, so its survival below is due to the folder's permissions and not to
  // its age.
  std::filesystem::last_write_time(*second, std::filesystem::file_time_type::clock::now() - std::chrono::hours(25));
  remove_old_print_files_at_start(dir.path(), now);
  EXPECT_TRUE(std::filesystem::exists(*second));
}

// The pages go into the print file as they are rendered: when the rendering or the writing fails,
// the partly written file is removed and the failure answered.
TEST(PrintFiles, AFailedPrintLeavesNoFile) {
  fixtures::ScratchDir dir;
  const auto folder = print_folder(dir.path());
  ASSERT_TRUE(folder) << folder.error();
  const auto failed = write_print_file(*folder, std::chrono::system_clock::now(),
                                       [](std::FILE* file) -> Result<Unit, std::string> {
                                         std::fputs("%PDF-1.5\n", file);
                                         return fail(std::string("Página 2: Dimensões inválidas"));
                                       });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "Página 2: Dimensões inválidas");
  // This writer reports success although its stream is in error, so write_print_file has to check
  // the stream itself and can't rely on the returned result alone.
  const auto unwritten = write_print_file(*folder, std::chrono::system_clock::now(),
                                          [](std::FILE* file) -> Result<Unit, std::string> {
                                            std::fgetc(file);  // reading a file open for writing only sets its error
                                            return Unit{};
                                          });
  ASSERT_FALSE(unwritten);
  // Checked once after both failures, so it covers the file that had its first bytes written as
  // well as the one whose stream failed.
  EXPECT_TRUE(std::filesystem::is_empty(*folder));
}

}  // namespace
}  // namespace tavro::app
