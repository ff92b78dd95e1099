#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/support/base64.hpp"
#include "core/support/json.hpp"
#include "tools/fixtures/layered_dwfx.hpp"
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

// The raster stack and libcurl are modules opened on first use: a host that has only answered a viewing
// call has none of them, and its first raster export opens the raster module beside it.
TEST(TavroIpc, RasterAndNetworkLibrariesWaitForTheirFirstCommand) {
  fixtures::ScratchDir dir;
  const std::string path = dir.write("planta.dwfx", fixtures::layered_dwfx_package()).string();
  IpcHost host;
  ASSERT_TRUE(host.running());
  const OrderedJson opened = host.ask(call("open_file", {{"path", path}}));
  ASSERT_TRUE(opened.contains("ok")) << opened;
  const Json page = {{"docId", opened["ok"]["id"]}, {"pageIndex", 0}, {"tolerance", 0.5}};
  ASSERT_TRUE(host.ask(call("get_page_geometry_bin", page)).contains("bytes"));
  for (const char* library : {"librsvg", "libcairo", "libpango", "libfontconfig", "libcurl"})
    EXPECT_FALSE(maps_library(host.pid(), library)) << library;

  const std::string output = (dir.path() / "planta.pdf").string();
  const OrderedJson exported = host.ask(call(
      "export_pdf", {{"docId", opened["ok"]["id"]}, {"outputPath", output}, {"dpi", 24}, {"vectorial", false}}));
  EXPECT_EQ(dump_json(exported), R"({"ok":null})");
  EXPECT_TRUE(std::filesystem::exists(output));
  EXPECT_TRUE(maps_library(host.pid(), "librsvg"));
  EXPECT_TRUE(maps_library(host.pid(), "libtavro_raster.so"));
  EXPECT_FALSE(maps_library(host.pid(), "libcurl"));
}

// A copy of the host in a folder without modules answers the raster export with the missing module's
// path, found from its own folder and nowhere else; viewing calls are unaffected.
TEST(TavroIpc, AMissingModuleIsAnsweredWithItsPath) {
  fixtures::ScratchDir dir;
  const std::filesystem::path bin = dir.path() / "bin";
  std::filesystem::create_directories(bin);
  std::filesystem::copy_file(TAVRO_IPC_PATH, bin / "tavro-ipc");
  const std::string path = dir.write("planta.dwfx", fixtures::layered_dwfx_package()).string();
  IpcHost host((bin / "tavro-ipc").string());
  ASSERT_TRUE(host.running());
  const OrderedJson opened = host.ask(call("open_file", {{"path", path}}));
  ASSERT_TRUE(opened.contains("ok")) << opened;
  const OrderedJson exported = host.ask(call("export_pdf", {{"docId", opened["ok"]["id"]},
                                                             {"outputPath", (dir.path() / "planta.pdf").string()},
                                                             {"dpi", 24},
                                                             {"vectorial", false}}));
  const std::string module = (dir.path() / "lib" / "tavro2d" / "libtavro_raster.so").string();
  ASSERT_TRUE(exported.contains("err")) << exported;
  EXPECT_NE(exported["err"].get<std::string>().find("Módulo em falta: " + module), std::string::npos) << exported;
  EXPECT_TRUE(host.ask(call("get_page_names", {{"docId", opened["ok"]["id"]}})).contains("ok"));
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
