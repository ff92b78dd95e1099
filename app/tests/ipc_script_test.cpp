#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/support/base64.hpp"
#include "core/support/json.hpp"
#include "tools/fixtures/layered_dwfx.hpp"
#include "tools/fixtures/pdf_file_builder.hpp"
#include "tools/fixtures/pdf_sheet_set.hpp"
#include "tools/fixtures/scratch_dir.hpp"

namespace tavro {
namespace {

// tavro-ipc as a child process, talked to one line at a time.
class IpcHost {
 public:
  explicit IpcHost(const std::string& program = TAVRO_IPC_PATH) {
    int to_child[2], from_child[2];
    if (::pipe(to_child) != 0 || ::pipe(from_child) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(to_child[0], 0);
      ::dup2(from_child[1], 1);
      ::close(to_child[1]);
      ::close(from_child[0]);
      ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(to_child[0]);
    ::close(from_child[1]);
    input_ = ::fdopen(to_child[1], "w");
    output_ = ::fdopen(from_child[0], "r");
  }
  ~IpcHost() {
    close_input();
    if (output_) std::fclose(output_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }

  bool running() const { return pid_ > 0 && input_ && output_; }
  pid_t pid() const { return pid_; }

  void send(const Json& call) {
    std::fputs((dump_json(call) + "\n").c_str(), input_);
    std::fflush(input_);
  }
  // The next answer line, parsed; null at the end of the output.
  OrderedJson answer() {
    std::string line;
    for (int c = std::fgetc(output_); c != EOF && c != '\n'; c = std::fgetc(output_)) line.push_back(static_cast<char>(c));
    return line.empty() ? OrderedJson() : OrderedJson::parse(line);
  }
  OrderedJson ask(const Json& call) {
    send(call);
    return answer();
  }
  void close_input() {
    if (input_) std::fclose(input_);
    input_ = nullptr;
  }

 private:
  pid_t pid_ = -1;
  std::FILE* input_ = nullptr;
  std::FILE* output_ = nullptr;
};

Json call(const char* command, Json args) { return {{"cmd", command}, {"args", std::move(args)}}; }

std::vector<std::uint8_t> bytes_of(const OrderedJson& answer) {
  return base64_decode(answer.at("bytes").get<std::string>()).value();
}

TEST(TavroIpc, ScriptedRunOnALayeredDwfx) {
  fixtures::ScratchDir dir;
  const std::string path = dir.write("planta.dwfx", fixtures::layered_dwfx_package()).string();
  IpcHost host;
  ASSERT_TRUE(host.running());

  const OrderedJson opened = host.ask(call("open_file", {{"path", path}}));
  ASSERT_TRUE(opened.contains("ok")) << opened;
  const std::string id = opened["ok"]["id"];
  EXPECT_EQ(opened["ok"]["page_count"], 1);
  EXPECT_EQ(opened["ok"]["source_path"], path);
  EXPECT_FALSE(opened["ok"].contains("warning"));
  const Json doc = {{"docId", id}};
  const Json page = {{"docId", id}, {"pageIndex", 0}};
  const Json geometry = {{"docId", id}, {"pageIndex", 0}, {"tolerance", 0.5}};

  // The rest goes in one stream: each call sees the effects of those before it.
  host.send(call("get_page_names", doc));
  host.send(call("get_layers", page));
  host.send(call("get_page_geometry_bin", geometry));
  host.send(call("get_page_geometry_bin", geometry));
  host.send(call("set_layer_visibility", {{"docId", id}, {"pageIndex", 0}, {"layerName", "Cotas"}, {"visible", false}}));
  host.send(call("get_page_geometry_bin", geometry));
  host.send(call("get_page_svg", page));
  host.send(call("get_document_info", doc));
  host.send(call("Get_document_info", doc));
  host.send({{"args", doc}});
  host.close_input();

  EXPECT_EQ(dump_json(host.answer()), R"({"ok":["Planta"]})");
  EXPECT_EQ(dump_json(host.answer()),
            R"({"ok":[{"name":"Paredes","visible":true,"color":null},{"name":"Cotas","visible":true,"color":null}]})");
  const auto first = bytes_of(host.answer());
  const auto cached = bytes_of(host.answer());
  ASSERT_GE(first.size(), 29u);
  EXPECT_EQ(std::string(first.begin(), first.begin() + 4), "T2DG");
  EXPECT_EQ(cached, first);
  EXPECT_EQ(dump_json(host.answer()), R"({"ok":null})");
  const auto recomputed = bytes_of(host.answer());
  EXPECT_LT(recomputed.size(), first.size());  // the dimension layer is gone
  const OrderedJson svg = host.answer();
  ASSERT_TRUE(svg["ok"].is_string()) << svg;
  EXPECT_NE(svg["ok"].get<std::string>().find("<!-- Layer: Paredes -->"), std::string::npos);
  EXPECT_EQ(svg["ok"].get<std::string>().find("<!-- Layer: Cotas -->"), std::string::npos);
  const OrderedJson info = host.answer();
  EXPECT_EQ(info["ok"]["id"], id);
  EXPECT_FALSE(info["ok"].contains("source_path"));
  EXPECT_EQ(info["ok"]["annotations"], OrderedJson::array());
  EXPECT_EQ(dump_json(host.answer()), R"({"err":"Comando desconhecido: Get_document_info"})");
  EXPECT_TRUE(host.answer().contains("err"));
  EXPECT_TRUE(host.answer().is_null());
}

// Whether the process maps a shared library whose file name starts with name.
bool maps_library(pid_t pid, const std::string& name) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find("/" + name) != std::string::npos) return true;
  return false;
}

// A command of each module of the host, on a DWFx document (docId) or the PDF file beside it, and the
// module and libraries it opens.
struct ModuleCommand {
  const char* module;
  std::vector<const char*> libraries;
  std::function<Json(const std::string& doc_id, const fixtures::ScratchDir& dir)> call;
};

std::vector<ModuleCommand> module_commands() {
  const auto pdf_export = [](bool vectorial) {
    return [vectorial](const std::string& doc_id, const fixtures::ScratchDir& dir) {
      return call("export_pdf", {{"docId", doc_id},
                                 {"outputPath", (dir.path() / "planta.pdf").string()},
                                 {"dpi", 24},
                                 {"vectorial", vectorial}});
    };
  };
  return {
      {"libtavro_pdf_import.so", {"libqpdf", "libgnutls"},
       [](const std::string&, const fixtures::ScratchDir& dir) {
         return call("open_file", {{"path", (dir.path() / "folhas.pdf").string()}});
       }},
      {"libtavro_pdf_writer.so", {"libturbojpeg"}, pdf_export(true)},
      {"libtavro_raster.so", {"librsvg", "libcairo", "libpango", "libfontconfig"}, pdf_export(false)},
      {"libtavro_sign.so", {"libxml2", "libicuuc"},
       [](const std::string&, const fixtures::ScratchDir& dir) {
         return call("verify_signatures", {{"filePath", (dir.path() / "planta.dwfx").string()}});
       }},
  };
}

// A DWFx and a PDF to run the module commands on.
void write_module_inputs(const fixtures::ScratchDir& dir) {
  dir.write("planta.dwfx", fixtures::layered_dwfx_package());
  dir.write("folhas.pdf", fixtures::pdf_sheet_set(1));
}

// The PDF import and writer, raster export, signatures and libcurl are modules opened on first use: a
// host that has only viewed a DWFx has none of them, and each command opens its own module alone.
TEST(TavroIpc, EachModuleWaitsForItsFirstCommand) {
  fixtures::ScratchDir dir;
  write_module_inputs(dir);
  IpcHost host;
  ASSERT_TRUE(host.running());
  const OrderedJson opened = host.ask(call("open_file", {{"path", (dir.path() / "planta.dwfx").string()}}));
  ASSERT_TRUE(opened.contains("ok")) << opened;
  const std::string id = opened["ok"]["id"];
  ASSERT_TRUE(host.ask(call("get_page_geometry_bin", {{"docId", id}, {"pageIndex", 0}, {"tolerance", 0.5}}))
                  .contains("bytes"));
  // Nor does viewing start with GLib or FreeType (opened with the first font an SVG measures).
  for (const char* library : {"libglib", "libfreetype"}) EXPECT_FALSE(maps_library(host.pid(), library)) << library;
  const auto commands = module_commands();
  for (const auto& command : commands) {
    EXPECT_FALSE(maps_library(host.pid(), command.module)) << command.module;
    for (const char* library : command.libraries) EXPECT_FALSE(maps_library(host.pid(), library)) << library;
  }

  for (std::size_t i = 0; i < commands.size(); ++i) {
    const OrderedJson answer = host.ask(commands[i].call(id, dir));
    EXPECT_TRUE(answer.contains("ok")) << commands[i].module << ": " << answer;
    EXPECT_TRUE(maps_library(host.pid(), commands[i].module)) << commands[i].module;
    for (const char* library : commands[i].libraries) EXPECT_TRUE(maps_library(host.pid(), library)) << library;
    for (std::size_t later = i + 1; later < commands.size(); ++later)
      EXPECT_FALSE(maps_library(host.pid(), commands[later].module)) << commands[later].module << " after " << i;
  }
  EXPECT_FALSE(maps_library(host.pid(), "libcurl"));
}

// The vector writer puts annotations in as it builds, so a vector export of a DWFx, annotated,
// leaves qpdf and its TLS libraries to the PDF import.
TEST(TavroIpc, AVectorExportStartsWithoutQpdf) {
  fixtures::ScratchDir dir;
  write_module_inputs(dir);
  IpcHost host;
  ASSERT_TRUE(host.running());
  const OrderedJson opened = host.ask(call("open_file", {{"path", (dir.path() / "planta.dwfx").string()}}));
  ASSERT_TRUE(opened.contains("ok")) << opened;
  const OrderedJson arrow = {{"id", "a"},    {"mode", "arrow"}, {"pageIndex", 0},
                             {"points", {{1, 2}, {30, 40}}}, {"measurement", 0}, {"label", ""}};
  const OrderedJson answer = host.ask(call("export_pdf", {{"docId", opened["ok"]["id"]},
                                                          {"outputPath", (dir.path() / "planta.pdf").string()},
                                                          {"vectorial", true},
                                                          {"annotations", OrderedJson::array({arrow})}}));
  EXPECT_TRUE(answer.contains("ok")) << answer;
  EXPECT_TRUE(maps_library(host.pid(), "libtavro_pdf_writer.so"));
  for (const char* library : {"libqpdf", "libgnutls"}) EXPECT_FALSE(maps_library(host.pid(), library)) << library;
}

// A copy of the host in a folder without modules answers each module's command with the missing
// module's path, found from its own folder and nowhere else; viewing calls are unaffected.
TEST(TavroIpc, AMissingModuleIsAnsweredWithItsPath) {
  fixtures::ScratchDir dir;
  write_module_inputs(dir);
  const std::filesystem::path bin = dir.path() / "bin";
  std::filesystem::create_directories(bin);
  std::filesystem::copy_file(TAVRO_IPC_PATH, bin / "tavro-ipc");
  IpcHost host((bin / "tavro-ipc").string());
  ASSERT_TRUE(host.running());
  const OrderedJson opened = host.ask(call("open_file", {{"path", (dir.path() / "planta.dwfx").string()}}));
  ASSERT_TRUE(opened.contains("ok")) << opened;
  const std::string id = opened["ok"]["id"];
  for (const auto& command : module_commands()) {
    const OrderedJson answer = host.ask(command.call(id, dir));
    const std::string module = (dir.path() / "lib" / "tavro2d" / command.module).string();
    ASSERT_TRUE(answer.contains("err")) << answer;
    EXPECT_NE(answer["err"].get<std::string>().find("Módulo em falta: " + module), std::string::npos) << answer;
    EXPECT_TRUE(host.ask(call("get_page_names", {{"docId", id}})).contains("ok"));
  }
}

// A sheet of line_count lines, each its own element in the page SVG and its own geometry record.
std::vector<std::uint8_t> lines_pdf(int line_count) {
  std::string content;
  for (int i = 0; i < line_count; ++i) content += std::to_string(i % 600) + " 0 m 10 " + std::to_string(i % 700) + " l S\n";
  fixtures::PdfFileBuilder builder;
  builder.reserve();
  builder.reserve();
  const int contents = builder.add_stream("/Filter /FlateDecode", fixtures::flate_compress(content));
  return fixtures::pdf_with_pages(builder, {"/Contents " + fixtures::pdf_ref(contents)});
}

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
  return count;
}

// Answers of many megabytes, written as they are made, arrive as one whole answer line each.
TEST(TavroIpc, LargeAnswersArriveWhole) {
  constexpr int kLines = 40000;
  fixtures::ScratchDir dir;
  const std::string path = dir.write("linhas.pdf", lines_pdf(kLines)).string();
  IpcHost host;
  ASSERT_TRUE(host.running());
  const std::string id = host.ask(call("open_file", {{"path", path}}))["ok"]["id"];

  const OrderedJson svg = host.ask(call("get_page_svg", {{"docId", id}, {"pageIndex", 0}}));
  ASSERT_TRUE(svg.contains("ok")) << svg.dump().substr(0, 200);
  const std::string& text = svg["ok"].get_ref<const std::string&>();
  EXPECT_GT(text.size(), std::size_t{2} << 20);
  EXPECT_TRUE(text.starts_with("<?xml "));
  EXPECT_TRUE(text.ends_with("</svg>\n"));
  EXPECT_EQ(count_of(text, "<line "), static_cast<std::size_t>(kLines));

  const OrderedJson geometry = host.ask(call("get_page_geometry", {{"docId", id}, {"pageIndex", 0}, {"tolerance", 0}}));
  ASSERT_TRUE(geometry.contains("ok")) << geometry.dump().substr(0, 200);
  EXPECT_EQ(geometry["ok"]["prims"].size(), static_cast<std::size_t>(kLines));

  // The geomBin, made in pieces, is one base64 text: its records, all the same line's size, follow
  // the header (no fonts) in step.
  const auto bin =
      bytes_of(host.ask(call("get_page_geometry_bin", {{"docId", id}, {"pageIndex", 0}, {"tolerance", 0}})));
  constexpr std::size_t kHeader = 29;
  ASSERT_GT(bin.size(), kHeader);
  EXPECT_EQ(std::string(bin.begin(), bin.begin() + 4), "T2DG");
  EXPECT_EQ(bin[25] | bin[26] << 8 | bin[27] << 16 | bin[28] << 24, kLines);
  const std::size_t stride = (bin.size() - kHeader) / kLines;
  ASSERT_EQ(bin.size(), kHeader + stride * kLines);
  for (std::size_t at = kHeader; at < bin.size(); at += stride) {
    ASSERT_EQ(bin[at], bin[kHeader]) << at;          // the tag
    ASSERT_EQ(bin[at + 1], bin[kHeader + 1]) << at;  // the flags
  }
  EXPECT_EQ(dump_json(host.ask(call("get_page_names", {{"docId", id}}))), R"({"ok":["linhas"]})");
}

// What the front-end's Save does, without its window: the held annotations (all 24 keys, absent ones as
// null, as get_document_info gave them) go to save_as_dwfx; deleting the last one saves an empty list.
TEST(TavroIpc, SaveReopenAndDeleteAnAnnotation) {
  fixtures::ScratchDir dir;
  const std::string path = dir.write("planta.dwfx", fixtures::layered_dwfx_package()).string();
  IpcHost host;
  ASSERT_TRUE(host.running());
  const std::string id = host.ask(call("open_file", {{"path", path}}))["ok"]["id"];
  const Json arrow = Json::parse(R"({"id":"seta-1","mode":"arrow","pageIndex":0,"points":[{"x":10,"y":20},{"x":110,"y":80}],
      "measurement":0,"label":"","segmentLabels":null,"perimeterLabel":null,"color":"#dc2626","name":null,
      "note":"Ver pormenor","text":null,"filled":null,"strokeStyle":"solid","strokeWidth":2,"doubleArrow":false,
      "arrowStart":null,"arrowEnd":true,"markup":null,"hideSegments":null,"diameter":null,"closed":null,
      "cloud":null,"scaleXamlToMm":0.2645833333})");
  EXPECT_EQ(dump_json(host.ask(call("save_as_dwfx", {{"docId", id}, {"outputPath", path}, {"annotations", {arrow}}}))),
            R"({"ok":null})");

  const OrderedJson reopened = host.ask(call("open_file", {{"path", path}}));
  ASSERT_TRUE(reopened.contains("ok")) << reopened;
  ASSERT_EQ(reopened["ok"]["annotations"].size(), 1u);
  EXPECT_EQ(Json::parse(dump_json(reopened["ok"]["annotations"][0])), arrow);
  EXPECT_EQ(reopened["ok"]["page_count"], 1);

  const std::string second = reopened["ok"]["id"];
  EXPECT_EQ(dump_json(host.ask(call("save_as_dwfx", {{"docId", second}, {"outputPath", path}, {"annotations", Json::array()}}))),
            R"({"ok":null})");
  EXPECT_EQ(host.ask(call("open_file", {{"path", path}}))["ok"]["annotations"], OrderedJson::array());
}

}  // namespace
}  // namespace tavro
