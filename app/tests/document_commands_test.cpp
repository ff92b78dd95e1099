/*
 * Runs the commands that edit, merge, append, measure and list documents through a Dispatcher, and
 * checks their answers and the sheet names that result. Each test starts with a fresh state
 * holding one document of four sheets, A to D, and more are added where a test needs them. Sheet
 * names are read back through get_page_names, while document_version shows whether an edit was
 * counted. Refused edits must leave both as they were.
 */
#include <gtest/gtest.h>

#include "app/edit/sheet_limits.hpp"
#include "app/tests/dispatch_call.hpp"
#include "core/support/json.hpp"
#include "tools/fixtures/layered_dwfx.hpp"
#include "tools/fixtures/scratch_dir.hpp"

namespace tavro::app {
namespace {

using testing::call;

Document sheets(const std::vector<std::string>& names) {
  Document document;
  for (const std::string& name : names) document.pages.emplace_back().name = name;
  return document;
}

class DocumentCommands : public ::testing::Test {
 protected:
  // Members are set up in the order they are declared, so the state must stay above the dispatcher
  // that shares it and the id it hands out.
  std::shared_ptr<AppState> state = std::make_shared<AppState>();
  Dispatcher dispatcher{state, {}};
  std::string id = state->add_document(sheets({"A", "B", "C", "D"}));

  CommandAnswer run(std::string_view name, const Json& args) { return *call(dispatcher, name, dump_json(args)); }
  Json json(std::string_view name, const Json& args) {
    const CommandAnswer answer = run(name, args);
    EXPECT_EQ(answer.kind, CommandAnswer::Kind::Json) << answer.error;
    return Json::parse(answer.json);
  }
  std::string error(std::string_view name, const Json& args) {
    const CommandAnswer answer = run(name, args);
    EXPECT_EQ(answer.kind, CommandAnswer::Kind::Error) << answer.json;
    return answer.error;
  }
  // Each name is followed by a comma, so four sheets give "A,B,C,D," and a document with no sheets
  // gives an empty string.
  std::string names(const std::string& doc) {
    std::string joined;
    for (const auto& name : json("get_page_names", {{"docId", doc}})) joined += name.get<std::string>() + ",";
    return joined;
  }
};

TEST_F(DocumentCommands, EveryEditRaisesTheVersion) {
  // The target index counts after the sheet has been taken out: removing A leaves B, C, D, and
  // putting it in at 2 gives B, C, A, D.
  EXPECT_TRUE(json("reorder_pages", {{"docId", id}, {"from", 0}, {"to", 2}}).is_null());
  EXPECT_EQ(names(id), "B,C,A,D,");
  json("reorder_pages", {{"docId", id}, {"from", 3}, {"to", 0}});
  EXPECT_EQ(names(id), "D,B,C,A,");
  // Moving a sheet onto its own place changes nothing but still counts as an edit. It is one of
  // the five that bring the version to 5.
  json("reorder_pages", {{"docId", id}, {"from", 1}, {"to", 1}});
  // Spaces and tabs around the name are trimmed, so sheet 0, until now D, becomes "Planta".
  json("rename_page", {{"docId", id}, {"pageIndex", 0}, {"newName", "  Planta \t"}});
  json("remove_page", {{"docId", id}, {"index", 3}});
  EXPECT_EQ(names(id), "Planta,B,C,");
  EXPECT_EQ(state->document_version(id), 5u);
}

TEST_F(DocumentCommands, IndicesOutOfRangeAreRefusedAndChangeNothing) {
  // Four sheets have indices 0 to 3, so 4 is the first one refused. A reorder checks both of its
  // indices and names the one that is out of range.
  EXPECT_EQ(error("reorder_pages", {{"docId", id}, {"from", 4}, {"to", 0}}), "Página 4 não existe");
  EXPECT_EQ(error("reorder_pages", {{"docId", id}, {"from", 0}, {"to", 9}}), "Página 9 não existe");
  EXPECT_EQ(error("remove_page", {{"docId", id}, {"index", 4}}), "Página 4 não existe");
  EXPECT_EQ(error("rename_page", {{"docId", id}, {"pageIndex", 7}, {"newName", "X"}}), "Página 7 não existe");
  EXPECT_EQ(names(id), "A,B,C,D,");
  EXPECT_EQ(state->document_version(id), 0u);
}

TEST_F(DocumentCommands, RemovingDownToNoSheets) {
  const std::string single = state->add_document(sheets({"Única"}));
  json("remove_page", {{"docId", single}, {"index", 0}});
  EXPECT_EQ(names(single), "");
  // The document remains after its last sheet has gone, so the error is about the page and not
  // about an unknown document.
  EXPECT_EQ(error("remove_page", {{"docId", single}, {"index", 0}}), "Página 0 não existe");
  EXPECT_EQ(error("get_page_svg", {{"docId", single}, {"pageIndex", 0}}), "Página 0 não existe");
}

TEST_F(DocumentCommands, EmptyNameWinsOverAnUnknownDocument) {
  // Trimming leaves nothing of this name, and that is reported before the document is looked up.
  // With a usable name, the same unknown id gives the document error below.
  EXPECT_EQ(error("rename_page", {{"docId", "nenhum"}, {"pageIndex", 0}, {"newName", " \t "}}),
            "Nome da página não pode ser vazio");
  EXPECT_EQ(error("rename_page", {{"docId", "nenhum"}, {"pageIndex", 0}, {"newName", "X"}}),
            "Documento não encontrado");
  EXPECT_EQ(error("remove_page", {{"docId", "nenhum"}, {"index", 0}}), "Documento não encontrado");
}

TEST_F(DocumentCommands, AppendsSheetsFromAFileWithPrefixedRepeats) {
  fixtures::ScratchDir scratch;
  const auto path = scratch.write("Piso 2.dwfx", fixtures::layered_dwfx_package()).string();
  const std::string target = state->add_document(sheets({"Planta", "B"}));
  const Json info = json("append_pages_from_file", {{"docId", target}, {"path", path}});
  // The target's two sheets and the one from the file make three.
  EXPECT_EQ(info["page_count"], 3);
  EXPECT_FALSE(info.contains("source_path"));
  EXPECT_FALSE(info.contains("warning"));
  json("append_pages_from_file", {{"docId", target}, {"path", path}});
  // The file's "Planta" repeats a name already in the target, so it gets the file name without its
  // extension as a prefix. The second append gives the same prefixed name again, so sheet names
  // need not be unique.
  EXPECT_EQ(names(target), "Planta,B,[Piso 2] Planta,[Piso 2] Planta,");
  EXPECT_EQ(state->document_version(target), 2u);

  const std::string missing = (scratch.path() / "nada.dwf").string();
  EXPECT_EQ(error("append_pages_from_file", {{"docId", target}, {"path", missing}}),
            "Ficheiro não encontrado: " + missing);
  // This file exists but holds only a PDF header, so it fails on opening, with a different message
  // from the missing file above.
  const auto pdf = scratch.write("planta.pdf", std::string_view("%PDF-1.4\n")).string();
  EXPECT_TRUE(error("append_pages_from_file", {{"docId", target}, {"path", pdf}}).starts_with("Erro ao abrir '" + pdf + "': "));
  EXPECT_EQ(error("append_pages_from_file", {{"docId", "nenhum"}, {"path", path}}), "Documento não encontrado");
  // Still 2 from the two good appends: the failed ones did not count as edits.
  EXPECT_EQ(state->document_version(target), 2u);
}

TEST_F(DocumentCommands, MergesIntoANewDocument) {
  const std::string other = state->add_document(sheets({"E"}));
  const Json info = json("merge_documents", {{"docIds", {id, other}}});
  EXPECT_EQ(info["page_count"], 5);
  EXPECT_EQ(info["title"], "Merge \u2014 2 documentos, 5 páginas");
  // The prefix is the source's place in docIds, counted from 1. It is given to every sheet here,
  // though no names repeat.
  EXPECT_EQ(names(info["id"]), "[1] A,[1] B,[1] C,[1] D,[2] E,");
  // The merge copies sheets, so the source document keeps its own names and order.
  EXPECT_EQ(names(id), "A,B,C,D,");
  EXPECT_EQ(error("merge_documents", {{"docIds", {id, "falta"}}}), "Documento falta não encontrado");
  EXPECT_EQ(error("merge_documents", {{"docIds", Json::array()}}),
            "Erro ao fazer merge: Formato inválido: Nenhum documento para merge");
}

// One call cannot cost far more than its own size, and errors repeat only a prefix of an argument.
TEST_F(DocumentCommands, NamesMergesAndErrorsHaveLimits) {
  // A name of exactly the limit is accepted and one character more is refused, which is why the
  // version below is 1 and not 2.
  const std::string longest(kMaxSheetNameCharacters, 'x');
  json("rename_page", {{"docId", id}, {"pageIndex", 0}, {"newName", longest}});
  EXPECT_EQ(error("rename_page", {{"docId", id}, {"pageIndex", 0}, {"newName", longest + "\u00E9"}}),
            "Nome da página demasiado longo: máximo de 1024 caracteres");
  EXPECT_EQ(state->document_version(id), 1u);

  // Listing one id many times is allowed, but each mention counts, so 101 mentions of a single
  // document pass the limit of 100.
  const std::vector<std::string> too_many(kMaxMergedDocuments + 1, id);
  EXPECT_EQ(error("merge_documents", {{"docIds", too_many}}),
            "Erro ao fazer merge: Formato inválido: Demasiados documentos para merge: máximo de 100");
  // A quarter of the limit is 2500 sheets, so four mentions give exactly 10000 and are merged.
  // Adding the four sheets of id makes 10004, which is refused.
  const std::string big = state->add_document(sheets(std::vector<std::string>(kMaxSheets / 4, "F")));
  EXPECT_TRUE(json("merge_documents", {{"docIds", std::vector<std::string>(4, big)}}).contains("id"));
  EXPECT_EQ(error("merge_documents", {{"docIds", {big, big, big, big, id}}}),
            "Erro ao fazer merge: Formato inválido: O merge teria mais de 10000 páginas");

  // The id is 1048576 characters long, and the error repeats its first 256 followed by an
  // ellipsis.
  const std::string huge_id(1 << 20, 'z');
  const std::string missing = error("merge_documents", {{"docIds", {huge_id}}});
  EXPECT_EQ(missing, "Documento " + huge_id.substr(0, 256) + "\u2026 não encontrado");
  const std::string huge_path = "/" + std::string(1 << 20, 'p');
  // The bound of 300 bytes leaves room for a shortened path and the message around it, but not for
  // the whole argument.
  EXPECT_LT(error("open_file", {{"path", huge_path}}).size(), 300u);
  EXPECT_LT(error("scan_folder_for_documents", {{"folderPath", huge_path}}).size(), 300u);
}

TEST_F(DocumentCommands, AppendStopsAtTheSheetLimit) {
  fixtures::ScratchDir scratch;
  const auto path = scratch.write("extra.dwfx", fixtures::layered_dwfx_package()).string();
  // The document starts exactly at the limit, so the single sheet in the file would be one too
  // many.
  const std::string full = state->add_document(sheets(std::vector<std::string>(kMaxSheets, "F")));
  EXPECT_EQ(error("append_pages_from_file", {{"docId", full}, {"path", path}}),
            "Demasiadas páginas: máximo de 10000 por documento");
  EXPECT_EQ(state->document_version(full), 0u);
}

TEST_F(DocumentCommands, MeasuresAtTheSheetScale) {
  // The sides 3 and 4 give a length of 5 units. At 96 units to the inch that is 5 × 25.4 / 96 =
  // 1.3229… mm, and the label rounds it to two decimals.
  EXPECT_EQ(run("measure_distance", {{"docId", id}, {"pageIndex", 0}, {"x1", 0}, {"y1", 0}, {"x2", 3}, {"y2", 4}}).json,
            R"({"value":1.3229166666666667,"unit":"mm","label":"1.32 mm"})");
  // The triangle is half of a 96 by 96 square, so half a square inch, or about 3.23 cm². Areas are
  // given in square centimetres although lengths are in millimetres.
  const Json area = json("measure_area", {{"docId", id}, {"pageIndex", 0}, {"points", Json::parse("[[0,0],[96,0],[96,96]]")}});
  EXPECT_EQ(area["unit"], "cm\u00B2");
  EXPECT_EQ(json("get_page_scale_factor", {{"docId", id}, {"pageIndex", 1}})["paper_unit_label"], "mm");
  // Both the document and the page are wrong here, and the document is the one reported.
  EXPECT_EQ(error("measure_distance", {{"docId", "nenhum"}, {"pageIndex", 9}, {"x1", 0}, {"y1", 0}, {"x2", 0}, {"y2", 0}}),
            "Documento não encontrado");
  EXPECT_EQ(error("get_page_scale_factor", {{"docId", id}, {"pageIndex", 4}}), "Página 4 não existe");
  // A point must have exactly two coordinates; a third is refused, not ignored.
  EXPECT_NE(error("measure_area", {{"docId", id}, {"pageIndex", 0}, {"points", Json::parse("[[0,0,1]]")}})
                .find("an array of length 2"),
            std::string::npos);
  const std::string not_finite = "Medida impossível: o resultado não é um número finito";
  // Each coordinate is a valid double, but their difference of 2e308 is beyond the largest one and
  // becomes infinite. JSON has no number for that, so the command must answer with an error.
  EXPECT_EQ(error("measure_distance", {{"docId", id}, {"pageIndex", 0}, {"x1", -1e308}, {"y1", 0}, {"x2", 1e308}, {"y2", 0}}),
            not_finite);
  // Here the coordinates stay finite and their products overflow, at about 1e616.
  EXPECT_EQ(error("measure_area", {{"docId", id}, {"pageIndex", 0}, {"points", Json::parse("[[0,0],[1e308,0],[1e308,1e308]]")}}),
            not_finite);
}

TEST_F(DocumentCommands, ScansFolders) {
  fixtures::ScratchDir scratch;
  // Both files hold a single "x", so they are found by extension and not by content, and capitals
  // in the extension do not matter.
  scratch.write("b.DWFX", std::string_view("x"));
  scratch.write("a.pdf", std::string_view("x"));
  const Json found = json("scan_folder_for_documents", {{"folderPath", scratch.path().string()}});
  ASSERT_EQ(found.size(), 2u);
  // a.pdf must come first although b.DWFX was written before it, so the answer does not follow the
  // order in which files were made.
  EXPECT_TRUE(found[0].get<std::string>().ends_with("/a.pdf"));
  EXPECT_EQ(error("scan_folder_for_documents", {{"folderPath", "/sem/pasta"}}), "Pasta não encontrada: /sem/pasta");
}

}  // namespace
}  // namespace tavro::app
