/*
 * Drives save_as_dwfx and convert_to_dwfx through a Dispatcher with JSON arguments, then reads the
 * written files back with open_drawing to check what reached the disk. The fixture keeps one
 * scratch folder, one AppState and one dispatcher over that state, so a document put in by
 * stored() or open_file is the one later commands find by its id. ok() and error() both go through
 * run(), which waits for the answer, so the output can be examined as soon as either returns.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "app/tests/dispatch_call.hpp"
#include "core/loader/open_drawing.hpp"
#include "core/support/json.hpp"
#include "core/zip/zip_archive.hpp"
#include "tools/fixtures/dwf_package_builder.hpp"
#include "tools/fixtures/layered_dwfx.hpp"
#include "tools/fixtures/scratch_dir.hpp"
#include "tools/fixtures/w2d_stream_writer.hpp"

namespace tavro::app {
namespace {

using testing::call;

AnnotationEntry annotation(const std::string& id) {
  AnnotationEntry entry;
  entry.id = id;
  entry.mode = "text";
  entry.points = {{1, 2}};
  entry.label = "L";
  entry.text = "nota";
  return entry;
}

// Gives the JSON form a caller sends, with points as x/y objects, where annotation() fills the
// struct that is stored directly. The colour is checked again after the overwrite test reads its
// file back, so the two must change together.
Json annotation_json(const std::string& id) {
  return {{"id", id}, {"mode", "arrow"}, {"pageIndex", 0}, {"points", {{{"x", 1}, {"y", 2}}, {{"x", 3}, {"y", 4}}}},
          {"measurement", 0}, {"label", ""}, {"color", "#dc2626"}, {"arrowEnd", true}};
}

class ConvertCommands : public ::testing::Test {
 protected:
  fixtures::ScratchDir dir;
  std::shared_ptr<AppState> state = std::make_shared<AppState>();
  Dispatcher dispatcher{state, {}};

  // The answer is taken straight out of call()'s optional, so the name must be one the dispatcher
  // accepts.
  CommandAnswer run(std::string_view name, const Json& args) { return *call(dispatcher, name, dump_json(args)); }
  // A failed ASSERT_EQ leaves only this helper, so the calling test still goes on to its file
  // checks.
  void ok(std::string_view name, const Json& args) {
    const CommandAnswer answer = run(name, args);
    ASSERT_EQ(answer.kind, CommandAnswer::Kind::Json) << answer.error;
    EXPECT_EQ(answer.json, "null");
  }
  std::string error(std::string_view name, const Json& args) {
    const CommandAnswer answer = run(name, args);
    EXPECT_EQ(answer.kind, CommandAnswer::Kind::Error) << answer.json;
    return answer.error;
  }
  // A file that does not open records a failure and gives an empty list, so a test that expects no
  // ids cannot pass on an unreadable file.
  std::vector<std::string> ids_in(const std::filesystem::path& path) {
    auto document = open_drawing(path);
    EXPECT_TRUE(document) << document.error().message();
    std::vector<std::string> ids;
    if (document) for (const auto& entry : document->annotations) ids.push_back(entry.id);
    return ids;
  }
  std::string stored(std::vector<AnnotationEntry> annotations) {
    Document document;
    document.pages.emplace_back().name = "Planta";
    document.annotations = std::move(annotations);
    return state->add_document(std::move(document));
  }
};

TEST_F(ConvertCommands, SaveWritesTheGivenListOrTheStoredOne) {
  const std::string id = stored({annotation("guardada")});
  const auto path = (dir.path() / "a.dwfx").string();
  ok("save_as_dwfx", {{"docId", id}, {"outputPath", path}});
  EXPECT_EQ(ids_in(path), std::vector<std::string>{"guardada"});

  // The given list replaces the stored one instead of adding to it, and its order is kept: "b"
  // stays before "a".
  ok("save_as_dwfx", {{"docId", id}, {"outputPath", path}, {"annotations", {annotation_json("b"), annotation_json("a")}}});
  EXPECT_EQ(ids_in(path), (std::vector<std::string>{"b", "a"}));
  // A list passed to a save is written to the file only. The stored document keeps version 0 and
  // its own annotation, which the next save writes again.
  EXPECT_EQ(state->document_version(id), 0u);

  // An explicit null counts as no list at all, so the stored annotations are written.
  ok("save_as_dwfx", {{"docId", id}, {"outputPath", path}, {"annotations", nullptr}});
  EXPECT_EQ(ids_in(path), std::vector<std::string>{"guardada"});

  // A number that is not finite reaches the front-end as null and comes back as null.
  Json nan_measure = annotation_json("nan");
  nan_measure["measurement"] = nullptr;
  ok("save_as_dwfx", {{"docId", id}, {"outputPath", path}, {"annotations", {nan_measure}}});
  EXPECT_EQ(ids_in(path), std::vector<std::string>{"nan"});

  // An empty array differs from null: it asks for no annotations, and the package then has no
  // annotations entry at all.
  ok("save_as_dwfx", {{"docId", id}, {"outputPath", path}, {"annotations", Json::array()}});
  EXPECT_TRUE(ids_in(path).empty());
  EXPECT_FALSE(ZipArchive::open_file(path)->contains("Documents/1/annotations.json"));
}

TEST_F(ConvertCommands, SaveRefusesUnknownDocumentsAndUnwritablePaths) {
  const auto path = dir.path() / "nada.dwfx";
  EXPECT_EQ(error("save_as_dwfx", {{"docId", "x"}, {"outputPath", path.string()}}), "Documento não encontrado");
  EXPECT_FALSE(std::filesystem::exists(path));
  const std::string id = stored({});
  // The folder "no" was never made in the scratch directory, so the output cannot be created
  // there.
  EXPECT_TRUE(error("save_as_dwfx", {{"docId", id}, {"outputPath", (dir.path() / "no/x.dwfx").string()}})
                  .starts_with("Erro ao guardar DWFx: "));
  EXPECT_TRUE(error("save_as_dwfx", {{"docId", id}}).find("outputPath") != std::string::npos);
}

TEST_F(ConvertCommands, SavingOverTheOpenedFileKeepsTheEditsAndTheSheets) {
  const auto path = dir.write("planta.dwfx", fixtures::layered_dwfx_package()).string();
  const CommandAnswer opened = run("open_file", {{"path", path}});
  ASSERT_EQ(opened.kind, CommandAnswer::Kind::Json) << opened.error;
  const std::string id = Json::parse(opened.json)["id"];
  ok("rename_page", {{"docId", id}, {"pageIndex", 0}, {"newName", "Planta & Corte"}});
  // Input and output are the same path here, so the save replaces the file the document was opened
  // from.
  ok("save_as_dwfx", {{"docId", id}, {"outputPath", path}, {"annotations", {annotation_json("n1")}}});
  auto reopened = open_drawing(path);
  ASSERT_TRUE(reopened) << reopened.error().message();
  // The layers are compared with the document still held in the state, because the file it came
  // from has been overwritten by now.
  const auto original = state->get_document(id);
  ASSERT_EQ(reopened->pages.size(), 1u);
  EXPECT_EQ(reopened->pages[0].name, "Planta & Corte");
  // The sizes must match before the loop, which indexes both layer lists with one counter.
  ASSERT_EQ(reopened->pages[0].layers.size(), (*original)->pages[0].layers.size());
  for (std::size_t i = 0; i < reopened->pages[0].layers.size(); ++i) {
    EXPECT_EQ(reopened->pages[0].layers[i].name, (*original)->pages[0].layers[i].name);
  }
  EXPECT_EQ(reopened->annotations.at(0).color, "#dc2626");
}

TEST_F(ConvertCommands, ConvertWritesDwfAsDwfxAndNamesReadFailures) {
  fixtures::DwfPackageSpec spec;
  fixtures::DwfSectionSpec section;
  section.title = "Planta";
  // The resource names "p.w2d", which must equal the entry name given below for the section to
  // find its graphics.
  section.resources = {{"2d streaming graphics", "p.w2d", ""}};
  spec.sections = {section};
  spec.entries = {{"p.w2d", fixtures::W2dStreamWriter().header().layer("Paredes").line(0, 0, 10, 10).text(1, 1, 5, 0, "Sala").end().bytes()}};
  const auto dwf = dir.write("p.dwf", fixtures::build_dwf_package(spec)).string();
  const auto out = (dir.path() / "p.dwfx").string();
  ok("convert_to_dwfx", {{"inputPath", dwf}, {"outputPath", out}});
  auto converted = open_drawing(out);
  ASSERT_TRUE(converted) << converted.error().message();
  EXPECT_EQ(converted->pages.at(0).name, "Planta");
  EXPECT_EQ(converted->pages.at(0).layers.at(0).name, "Paredes");

  const std::string missing = error("convert_to_dwfx", {{"inputPath", (dir.path() / "nada.dwf").string()}, {"outputPath", out}});
  EXPECT_TRUE(missing.starts_with("Erro ao converter: Erro ao ler ficheiro: ")) << missing;
  // This file has a PDF header and end marker but no objects between them, so it exists and still
  // cannot be read as a drawing.
  const auto pdf = dir.write("d.pdf", std::string_view("%PDF-1.4\n%%EOF\n")).string();
  EXPECT_TRUE(error("convert_to_dwfx", {{"inputPath", pdf}, {"outputPath", out}})
                  .starts_with("Erro ao converter: Erro ao ler ficheiro: "));
  // Both failed conversions above named the same output path, so this opens the file left by the
  // first, successful one.
  EXPECT_TRUE(open_drawing(out)) << "a failed conversion leaves the earlier file";
}

}  // namespace
}  // namespace tavro::app
