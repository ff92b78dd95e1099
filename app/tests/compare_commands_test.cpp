/*
 * Checks the commands that compare two drawings, and the helpers beneath them. The fixture writes
 * small DWFX packages to a scratch directory and sends commands through a dispatcher by file path;
 * two commands compare one chosen sheet from each file and two pair whole documents by position.
 * Expected SVG, geometry and loader errors come from calling the same readers and writers
 * directly, so the tests pin what the commands add: key order, names, sizes, nulls and error
 * wrapping. Separate tests call the opening, JSON and display-name helpers without the dispatcher.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/compare/compare_json.hpp"
#include "app/compare/compare_results.hpp"
#include "app/compare/file_display_name.hpp"
#include "app/compare/open_for_compare.hpp"
#include "app/tests/dispatch_call.hpp"
#include "core/geometry/geometry_json.hpp"
#include "core/geometry/page_geometry.hpp"
#include "pdf-reader/open_any_drawing.hpp"
#include "core/support/json.hpp"
#include "core/svg/page_svg.hpp"
#include "tools/fixtures/scratch_dir.hpp"
#include "tools/fixtures/sheet_set_dwfx.hpp"

namespace tavro::app {
namespace {

using testing::call;

// A zig-zag whose bends stay 0.3 units off the straight line: a tolerance of 1 thins it, 0 keeps it.
constexpr const char* kZigZag =
    "<Path Data=\"M 0,0 L 10,0.3 L 20,0 L 30,0.3 L 40,0\" Stroke=\"#FF000000\" StrokeThickness=\"1\"/>";
// The shape reaches x = 90 and y = 40, so it fits even the smallest sheet used here, 200 by 100.
constexpr const char* kFrame = "<Path Data=\"M 10,10 L 90,10 L 90,40 Z\" Fill=\"#FF00FF00\"/>";

// Relies on OrderedJson keeping the order in which keys were written; the plain Json type sorts
// them and would hide a change of order.
std::vector<std::string> keys_of(const OrderedJson& object) {
  std::vector<std::string> keys;
  for (const auto& item : object.items()) keys.push_back(item.key());
  return keys;
}

class CompareCommands : public ::testing::Test {
 protected:
  // Must stay above the path members, whose initialisers write their files into this directory.
  fixtures::ScratchDir scratch;
  // The state starts empty and no document is added to it: the compare commands take file paths,
  // not document ids.
  Dispatcher dispatcher{std::make_shared<AppState>(), {}};
  // The three sheets differ in name and size, so an answer built from the wrong sheet shows up in
  // either field.
  const std::string three = scratch
                                .write("tres.dwfx", fixtures::sheet_set_dwfx_package({{"Planta", 800, 600, kZigZag},
                                                                                      {"Alçado", 400, 300, kFrame},
                                                                                      {"Corte", 200, 100, kFrame}}))
                                .string();
  const std::string one =
      scratch.write("um.dwfx", fixtures::sheet_set_dwfx_package({{"Cobertura", 500, 250, kFrame}})).string();
  // This path is never written to, which makes it the file that cannot be found.
  const std::string missing = (scratch.path() / "nada.dwfx").string();

  // The dispatcher takes its arguments as text, so they are serialised first and pass through the
  // real parsing.
  CommandAnswer run(std::string_view name, const Json& args) { return *call(dispatcher, name, dump_json(args)); }
  // An answer of another kind fails the test with its error text and gives back an empty value,
  // because answer.json is not worth parsing then.
  OrderedJson json(std::string_view name, const Json& args) {
    const CommandAnswer answer = run(name, args);
    EXPECT_EQ(answer.kind, CommandAnswer::Kind::Json) << answer.error;
    return answer.kind == CommandAnswer::Kind::Json ? OrderedJson::parse(answer.json) : OrderedJson();
  }
  std::string error(std::string_view name, const Json& args) {
    const CommandAnswer answer = run(name, args);
    EXPECT_EQ(answer.kind, CommandAnswer::Kind::Error) << answer.json;
    return answer.error;
  }
  static Json sheets(const std::string& a, std::uint64_t index_a, const std::string& b, std::uint64_t index_b) {
    return {{"docAPath", a}, {"sheetAIdx", index_a}, {"docBPath", b}, {"sheetBIdx", index_b}};
  }
  static Json documents(const std::string& a, const std::string& b) { return {{"docAPath", a}, {"docBPath", b}}; }
  static Document read(const std::string& path) { return open_any_drawing(path).value(); }
};

TEST_F(CompareCommands, PagesSvgAnswersBothSheetsWithKeysInOrder) {
  // Sheet indices count from 0, so 1 picks Alçado, the second of three sheets, and 0 the single
  // sheet of the other file.
  const OrderedJson answer = json("cmd_compare_get_pages_svg", sheets(three, 1, one, 0));
  EXPECT_EQ(keys_of(answer), (std::vector<std::string>{"svg_a", "svg_b", "page_a_name", "page_b_name", "page_a_size",
                                                       "page_b_size", "file_a_name", "file_b_name"}));
  // The expected text is rendered from a fresh read of the same file, so the command has to match
  // the SVG writer character for character.
  EXPECT_EQ(answer["svg_a"], page_to_svg(read(three).pages[1], false));
  EXPECT_EQ(answer["svg_b"], page_to_svg(read(one).pages[0], false));
  EXPECT_EQ(answer["page_a_name"], "Alçado");
  EXPECT_EQ(answer["page_b_name"], "Cobertura");
  EXPECT_EQ(answer["page_a_size"], OrderedJson::parse("[400,300]"));
  EXPECT_EQ(answer["page_b_size"], OrderedJson::parse("[500,250]"));
  EXPECT_EQ(answer["file_a_name"], "tres.dwfx");
  EXPECT_EQ(answer["file_b_name"], "um.dwfx");
}

TEST_F(CompareCommands, ErrorsAreWrappedAsFileOpenAndPageNotFound) {
  const std::string junk = scratch.write("lixo.dwfx", "not a package").string();
  const std::string pdf = scratch.write("planta.pdf", "%PDF-1.4\n%%EOF\n").string();
  // Opens the file again to get the loader's own message, so the test fixes the wrapping around it
  // and not the loader's wording.
  const auto loader_failure = [](const std::string& path) {
    return "Erro ao abrir ficheiro: Erro ao abrir '" + path + "' para comparação: " +
           open_any_drawing(path).error().message;
  };
  const std::string not_found = "Erro ao abrir ficheiro: Ficheiro não encontrado: ";
  struct Case {
    const char* command;
    Json args;
    std::string expected;
  };
  // Index 3 is one past the end of the three-sheet file. In the last case A's index 2 is still
  // valid, so B's index 1 is the one named.
  const Case cases[] = {
      // A is reported first even when B is wrong too.
      {"cmd_compare_get_pages_svg", sheets(missing, 0, junk, 0), not_found + missing},
      {"cmd_compare_get_pages_geometry", {{"docAPath", three}, {"sheetAIdx", 0}, {"docBPath", missing},
                                          {"sheetBIdx", 0}, {"tolerance", 0.5}},
       not_found + missing},
      {"cmd_compare_get_two_documents", documents(junk, one), loader_failure(junk)},
      // The loader reads no PDF, so a PDF fails with the loader's own text.
      {"cmd_compare_get_document_pairs", documents(one, pdf), loader_failure(pdf)},
      {"cmd_compare_get_document_pairs", documents("", one), not_found},
      // The index as passed; with both out of range A's is named.
      {"cmd_compare_get_pages_svg", sheets(three, 3, one, 0), "Página 3 não existe"},
      {"cmd_compare_get_pages_svg", sheets(three, 7, one, 9), "Página 7 não existe"},
      {"cmd_compare_get_pages_svg", sheets(three, 2, one, 1), "Página 1 não existe"},
  };
  // Each case goes through the error helper, so a command that succeeds by mistake fails here as
  // well, with its JSON shown.
  for (const Case& c : cases) EXPECT_EQ(error(c.command, c.args), c.expected) << c.command << " " << c.args;
}

TEST_F(CompareCommands, GeometryOfAMissingSheetIsAnEmptySide) {
  // The second file has one sheet, so index 1 is missing there. The SVG command refuses the same
  // index with a page error; this one answers with an empty side.
  Json args = sheets(three, 0, one, 1);
  args["tolerance"] = 0.5;
  // The raw answer is kept, and run used instead of json, because the next check looks at the text
  // itself. Parsing and writing it again could alter how numbers are spelled.
  const CommandAnswer answer = run("cmd_compare_get_pages_geometry", args);
  ASSERT_EQ(answer.kind, CommandAnswer::Kind::Json) << answer.error;
  // Each side spliced in as the geometry writer writes it.
  const std::string geom_a = page_geometry_to_json(page_geometry(read(three).pages[0], 0.5));
  EXPECT_NE(answer.json.find("{\"geom_a\":" + geom_a + ",\"geom_b\":"), std::string::npos);

  const OrderedJson parsed = OrderedJson::parse(answer.json);
  EXPECT_EQ(keys_of(parsed), (std::vector<std::string>{"geom_a", "geom_b", "page_a_name", "page_b_name",
                                                       "page_a_size", "page_b_size", "file_a_name", "file_b_name"}));
  EXPECT_EQ(parsed["geom_b"]["width"], 0);
  EXPECT_EQ(parsed["geom_b"]["height"], 0);
  EXPECT_EQ(parsed["geom_b"]["prims"], OrderedJson::array());
  // The fonts key may be left out of an empty geometry, so a missing key is read as an empty list.
  EXPECT_TRUE(parsed["geom_b"].value("fonts", OrderedJson::array()).empty());
  EXPECT_EQ(parsed["page_a_name"], "Planta");
  EXPECT_EQ(parsed["page_b_name"], "");
  EXPECT_EQ(parsed["page_a_size"], OrderedJson::parse("[800,600]"));
  // A missing sheet gives a size of 0 by 0 and an empty name, while the file name is still filled
  // in.
  EXPECT_EQ(parsed["page_b_size"], OrderedJson::parse("[0,0]"));
  EXPECT_EQ(parsed["file_b_name"], "um.dwfx");
}

TEST_F(CompareCommands, NegativeToleranceThinsNothing) {
  // Both sides use the zig-zag sheet, and geom_a alone is kept for the comparison.
  const auto geom_a = [&](double tolerance) {
    Json args = sheets(three, 0, three, 0);
    args["tolerance"] = tolerance;
    return json("cmd_compare_get_pages_geometry", args)["geom_a"];
  };
  const OrderedJson exact = geom_a(0);
  EXPECT_EQ(geom_a(-1), exact);
  // This check gives the one before it its meaning: if the tolerance were ignored, -1 and 0 would
  // agree anyway.
  EXPECT_NE(geom_a(1), exact);  // the zig-zag does thin at 1
}

TEST_F(CompareCommands, SamePathComparesTwoSheetsOfOneFile) {
  // The two indices differ, so the answer must take each side from its own sheet although one file
  // serves both.
  const OrderedJson answer = json("cmd_compare_get_pages_svg", sheets(three, 0, three, 2));
  EXPECT_EQ(answer["page_a_name"], "Planta");
  EXPECT_EQ(answer["page_b_name"], "Corte");
  EXPECT_EQ(answer["svg_b"], page_to_svg(read(three).pages[2], false));
  EXPECT_EQ(answer["file_a_name"], "tres.dwfx");
  EXPECT_EQ(answer["file_b_name"], "tres.dwfx");
}

TEST(OpenBothForCompare, OpensTheSamePathOnceAndStopsAtTheFirstFailure) {
  std::vector<std::string> opened;
  // A replacement opener that records the paths it is asked for, in order, and fails for those
  // starting with "bad".
  const CompareOpener counting = [&](const std::string& path) -> Result<Document, AppError> {
    opened.push_back(path);
    if (path.starts_with("bad")) return fail(AppError::file_open(path));
    Document document;
    // The page count equals the length of the path, so "abc" gives 3 pages and a result can be
    // traced to the path it came from.
    document.pages.resize(path.size());
    return document;
  };

  const auto same = open_both_for_compare("ab", "ab", counting);
  ASSERT_TRUE(same);
  EXPECT_EQ(opened, (std::vector<std::string>{"ab"}));
  // Comparing addresses shows that second() refers to the first document when the paths are equal,
  // instead of holding a copy.
  EXPECT_EQ(&same->second(), &same->a);

  // The record is cleared between calls so that the next comparison covers one call only.
  opened.clear();
  const auto two = open_both_for_compare("ab", "abc", counting);
  ASSERT_TRUE(two);
  EXPECT_EQ(opened, (std::vector<std::string>{"ab", "abc"}));
  // Three pages can only come from "abc", so the second document was not replaced by the first.
  EXPECT_EQ(two->second().pages.size(), 3u);

  opened.clear();
  // Both paths would fail, but the error names bad-a and the record holds that path alone: B is
  // not opened once A has failed.
  const auto failed = open_both_for_compare("bad-a", "bad-b", counting);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "Erro ao abrir ficheiro: bad-a");
  EXPECT_EQ(opened, (std::vector<std::string>{"bad-a"}));
}

TEST_F(CompareCommands, DocumentsOfUnequalLengthPairWithNulls) {
  const OrderedJson pairs = json("cmd_compare_get_document_pairs", documents(three, one));
  EXPECT_EQ(keys_of(pairs), (std::vector<std::string>{"pairs", "file_a_name", "file_b_name"}));
  // Sheets are paired by position and the list is as long as the longer document, so three against
  // one gives three pairs. From the second pair on, B's name and size are null, not empty.
  EXPECT_EQ(pairs["pairs"], OrderedJson::parse(R"([
      {"page_a_name":"Planta","page_b_name":"Cobertura","page_a_size":[800,600],"page_b_size":[500,250]},
      {"page_a_name":"Alçado","page_b_name":null,"page_a_size":[400,300],"page_b_size":null},
      {"page_a_name":"Corte","page_b_name":null,"page_a_size":[200,100],"page_b_size":null}])"));

  // B the longer side: the A fields go null.
  const OrderedJson svgs = json("cmd_compare_get_two_documents", documents(one, three));
  EXPECT_EQ(keys_of(svgs), (std::vector<std::string>{"pairs", "file_a_name", "file_b_name"}));
  EXPECT_EQ(svgs["file_a_name"], "um.dwfx");
  const Document longer = read(three);
  // An ASSERT, because the loop below indexes three pairs and must not run on a shorter list.
  ASSERT_EQ(svgs["pairs"].size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const OrderedJson& pair = svgs["pairs"][i];
    EXPECT_EQ(keys_of(pair), (std::vector<std::string>{"svg_a", "svg_b", "page_a_name", "page_b_name",
                                                       "page_a_size", "page_b_size"}));
    EXPECT_EQ(pair["svg_b"], page_to_svg(longer.pages[i], false));
    EXPECT_EQ(pair["page_b_name"], longer.pages[i].name);
    // The shorter document fills pair 0 alone, so A's fields hold values at i = 0 and are null at
    // 1 and 2, the SVG among them.
    EXPECT_EQ(pair["svg_a"].is_null(), i > 0);
    EXPECT_EQ(pair["page_a_name"].is_null(), i > 0);
    EXPECT_EQ(pair["page_a_size"].is_null(), i > 0);
  }
  EXPECT_EQ(svgs["pairs"][0]["page_a_name"], "Cobertura");
}

TEST(CompareResults, DocumentsWithoutSheetsGiveNoPairs) {
  const Document empty;
  // Two documents without sheets still give the full object: pairs is an empty array and both file
  // names are empty strings.
  EXPECT_EQ(compare_result_json(compare_document_pairs(empty, empty)),
            R"({"pairs":[],"file_a_name":"","file_b_name":""})");
  EXPECT_TRUE(compare_documents(empty, empty).pairs.empty());
}

TEST(CompareResults, JsonWritesNonFiniteSizesAsNullAndEscapesText) {
  ComparePagesSvg result;
  result.svg_a = "<svg a=\"1\"/>";
  result.page_a_name = "Planta\n1";
  // JSON has no way to write NaN or infinity, so such a value becomes null by itself and its
  // neighbour 2.5 is kept.
  result.page_a_size = {NAN, 2.5};
  result.page_b_size = {INFINITY, 0};
  result.file_a_name = "a.dwfx";
  // Fields that were not set, such as svg_b, are written as empty strings and not left out. Quotes
  // and the line break are escaped, and the size 0 is written without a fraction.
  EXPECT_EQ(compare_result_json(result),
            R"({"svg_a":"<svg a=\"1\"/>","svg_b":"","page_a_name":"Planta\n1","page_b_name":"",)"
            R"("page_a_size":[null,2.5],"page_b_size":[null,0],"file_a_name":"a.dwfx","file_b_name":""})");
}

TEST(FileDisplayName, LastComponentOrNoName) {
  struct Case {
    const char* path;
    const char* name;
  };
  // A trailing slash is ignored, so the folder-like path still gives planta.dwfx. A path that ends
  // in "..", the root and an empty path have no last name and get the fallback. So does the name
  // with the bytes ff and fe, which do not occur in valid UTF-8.
  const Case cases[] = {
      {"/obra/desenhos/planta.dwfx", "planta.dwfx"},
      {"planta.dwf", "planta.dwf"},
      {"/obra/planta.dwfx/", "planta.dwfx"},
      {"/obra/Alçado.dwfx", "Alçado.dwfx"},
      {"/obra/..", "(sem nome)"},
      {"/", "(sem nome)"},
      {"", "(sem nome)"},
      {"/obra/\xff\xfe.dwfx", "(sem nome)"},
  };
  for (const Case& c : cases) EXPECT_EQ(file_display_name(c.path), c.name) << c.path;
}

}  // namespace
}  // namespace tavro::app
