/*
 * Runs the viewer commands end to end: opening files, listing sheets, layers, texts and
 * signatures, drawing a sheet as SVG or binary geometry, and fetching fonts. Requests go through a
 * dispatcher as JSON, and the tests look into the shared state behind it for what an answer cannot
 * show, such as document versions, cached buffers and sheets not yet read. The plain fixture
 * starts from a three-sheet document built in memory; its descendants add a scratch folder and
 * files written or generated there. Errors are compared as text, since that is what the caller
 * receives.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <future>
#include <set>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "app/commands/document_info.hpp"
#include "app/files/file_check.hpp"
#include "app/tests/dispatch_call.hpp"
#include "core/geometry/geom_bin.hpp"
#include "core/geometry/page_geometry.hpp"
#include "core/support/argument_excerpt.hpp"
#include "core/support/base64.hpp"
#include "core/tests/geom_bin_decoder.hpp"
#include "core/support/json.hpp"
#include "core/support/json_text.hpp"
#include "core/svg/page_svg.hpp"
#include "pdf-reader/open_any_drawing.hpp"
#include "pdf-reader/open_any_drawing.hpp"
#include "core/model/page_source.hpp"
#include "tools/fixtures/dwfx_builder.hpp"
#include "tools/fixtures/fonts_images_xps.hpp"
#include "tools/fixtures/layer_content.hpp"
#include "tools/fixtures/pdf_sheet_set.hpp"
#include "tools/fixtures/real_files.hpp"
#include "tools/fixtures/scratch_dir.hpp"

namespace tavro::app {
namespace {

using testing::call;
namespace fs = std::filesystem;

Primitive line(double x1, double y1, double x2, double y2) {
  Line l;
  l.x1 = x1, l.y1 = y1, l.x2 = x2, l.y2 = y2;
  return l;
}

Primitive text(std::string s) {
  Text t;
  t.text = std::move(s);
  t.font_size = 10;
  return t;
}

// Used to nest a text one level down, so that commands which gather text have to descend into
// groups.
Primitive group(std::vector<Primitive> children) {
  Group g;
  g.children = std::move(children);
  return g;
}

// Three sheets: the first with two layers named alike and one other, the second without layers.
Document three_sheets() {
  Document document;
  document.metadata.title = "Moradia";
  document.metadata.author = "Gabinete";
  Page first;
  first.name = "Planta";
  first.primitives = {line(0, 0, 100, 0), text("Sala"), group({text("Cozinha")})};
  // Besides returning the primitive to append, each call lists its layer on the page. Three calls
  // therefore give three layers, two of them sharing the name "Cotas".
  first.primitives.push_back(fixtures::layer_run(first, "Cotas", {line(0, 0, 0, 100), text("3,20")}));
  first.primitives.push_back(fixtures::layer_run(first, "Mobiliário", {line(10, 10, 20, 20)}));
  first.primitives.push_back(fixtures::layer_run(first, "Cotas", {line(5, 5, 6, 6)}));
  // This sheet gets a name and nothing else, so it stands for the empty case: no layers, no text,
  // and the default size of 841 by 594.
  Page second;
  second.name = "Alçado";
  Page third;
  third.name = "Corte";
  third.primitives = {text("A-A")};
  document.pages = {first, second, third};
  PackageSignature signature;
  signature.algorithm = "RSA-SHA256";
  signature.signer_name = "Ana";
  document.signatures = {signature};
  // Just these three fields are set; the document info test relies on the others being answered as
  // null.
  AnnotationEntry note;
  note.id = "n1";
  note.mode = "text";
  note.label = "ver detalhe";
  document.annotations = {note};
  return document;
}

class ViewerCommands : public ::testing::Test {
 protected:
  // The order of these members matters: the dispatcher is built from the state, and the document
  // is added to that state before each test body starts. Adding leaves its version at 0, the base
  // for the counts below.
  std::shared_ptr<AppState> state = std::make_shared<AppState>();
  Dispatcher dispatcher{state, {}};
  std::string id = state->add_document(three_sheets());

  CommandAnswer run(std::string_view name, const Json& args) { return *call(dispatcher, name, dump_json(args)); }
  OrderedJson json(std::string_view name, const Json& args) {
    const CommandAnswer answer = run(name, args);
    EXPECT_EQ(answer.kind, CommandAnswer::Kind::Json) << answer.error;
    return OrderedJson::parse(answer.json);
  }
  // The counterpart of json(): it expects a refusal, and when the command succeeds instead the
  // failure message shows the JSON it gave.
  std::string error(std::string_view name, const Json& args) {
    const CommandAnswer answer = run(name, args);
    EXPECT_EQ(answer.kind, CommandAnswer::Kind::Error) << answer.json;
    return answer.error;
  }
  std::size_t cached_entries() { return state->geometry_cache().lock()->size(); }
};

TEST_F(ViewerCommands, DocumentInfoHasItsKeysInOrder) {
  const OrderedJson info = json("get_document_info", {{"docId", id}});
  std::vector<std::string> keys;
  for (const auto& item : info.items()) keys.push_back(item.key());
  // The list is exact, so it also shows that a document built in memory carries neither a
  // "source_path" nor a "warning" key.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "page_count", "title", "author", "description", "annotations"}));
  EXPECT_EQ(info["id"], id);
  EXPECT_EQ(info["page_count"], 3);
  EXPECT_EQ(info["title"], "Moradia");
  EXPECT_TRUE(info["description"].is_null());
  ASSERT_EQ(info["annotations"].size(), 1u);
  // An annotation is sent with its full set of keys even though the fixture fills in three fields;
  // a field that is not set comes out as null rather than being left out.
  EXPECT_EQ(info["annotations"][0].size(), 24u);
  EXPECT_TRUE(info["annotations"][0]["arrowEnd"].is_null());

  EXPECT_EQ(error("get_document_info", {{"docId", "nenhum"}}), "Documento não encontrado");
}

TEST_F(ViewerCommands, SheetNamesTextsAndSignatures) {
  EXPECT_EQ(json("get_page_names", {{"docId", id}}), OrderedJson::parse(R"(["Planta", "Alçado", "Corte"])"));
  const OrderedJson texts = json("get_page_texts", {{"docId", id}});
  // Texts are joined with single spaces in drawing order, including those inside groups and
  // layers. The empty sheet still contributes "", which keeps the positions in the list equal to
  // the sheet indexes.
  EXPECT_EQ(texts, OrderedJson::parse(R"(["Sala Cozinha 3,20", "", "A-A"])"));

  const OrderedJson signatures = json("get_signatures", {{"docId", id}});
  // Here the reason stays null for an unverified signature, unlike get_signature_info, which fills
  // in a text of its own.
  EXPECT_EQ(dump_json(signatures),
            R"([{"signer_name":"Ana","organization":null,"timestamp":null,"valid":false,)"
            R"("validity_reason":null,"cert_valid_from":null,"cert_valid_until":null,"algorithm":"RSA-SHA256","part_name":""}])");
  for (const char* command : {"get_page_names", "get_page_texts", "get_signatures"}) {
    EXPECT_EQ(error(command, {{"docId", "nenhum"}}), "Documento não encontrado") << command;
  }
}

TEST_F(ViewerCommands, LayersAndTheirVisibility) {
  EXPECT_EQ(dump_json(json("get_layers", {{"docId", id}, {"pageIndex", 0}})),
            R"([{"name":"Cotas","visible":true,"color":null},{"name":"Mobiliário","visible":true,"color":null},)"
            R"({"name":"Cotas","visible":true,"color":null}])");
  EXPECT_EQ(json("get_layers", {{"docId", id}, {"pageIndex", 1}}), OrderedJson::array());
  // Indexes start at 0, so with three sheets 3 is the first one out of range, and the message
  // repeats the index as it was given.
  EXPECT_EQ(error("get_layers", {{"docId", id}, {"pageIndex", 3}}), "Página 3 não existe");

  EXPECT_TRUE(json("set_layer_visibility",
                   {{"docId", id}, {"pageIndex", 0}, {"layerName", "Cotas"}, {"visible", false}})
                  .is_null());
  const OrderedJson layers = json("get_layers", {{"docId", id}, {"pageIndex", 0}});
  // The name is the only handle on a layer, so one command hides both layers called "Cotas". The
  // version still rises by one, as it counts updates and not layers.
  EXPECT_FALSE(layers[0]["visible"]);
  EXPECT_TRUE(layers[1]["visible"]);
  EXPECT_FALSE(layers[2]["visible"]);
  EXPECT_EQ(state->document_version(id), 1u);
  // Hidden layers leave the sheet's search text too.
  EXPECT_EQ(json("get_page_texts", {{"docId", id}})[0], "Sala Cozinha");

  // A missing sheet is refused and counts nothing; an unknown name changes nothing but raises the version.
  const auto before = **state->get_document(id);
  EXPECT_EQ(error("set_layer_visibility", {{"docId", id}, {"pageIndex", 9}, {"layerName", "Cotas"}, {"visible", true}}),
            "Página 9 não existe");
  EXPECT_EQ(state->document_version(id), 1u);
  // Layer names are compared with case: "cotas" matches nothing, and the hidden "Cotas" layers
  // stay hidden.
  json("set_layer_visibility", {{"docId", id}, {"pageIndex", 0}, {"layerName", "cotas"}, {"visible", true}});
  EXPECT_EQ(**state->get_document(id), before);
  EXPECT_EQ(state->document_version(id), 2u);
  EXPECT_EQ(error("set_layer_visibility", {{"docId", "nenhum"}, {"pageIndex", 0}, {"layerName", "x"}, {"visible", true}}),
            "Documento não encontrado");
}

TEST_F(ViewerCommands, PageSvgLeavesHiddenLayersOut) {
  const OrderedJson shown = json("get_page_svg", {{"docId", id}, {"pageIndex", 0}});
  ASSERT_TRUE(shown.is_string());
  // The SVG marks the start of each layer with a comment holding its name, which lets the test
  // look for a layer without knowing how its content is drawn.
  EXPECT_NE(shown.get<std::string>().find("<!-- Layer: Cotas -->"), std::string::npos);
  json("set_layer_visibility", {{"docId", id}, {"pageIndex", 0}, {"layerName", "Cotas"}, {"visible", false}});
  const std::string hidden = json("get_page_svg", {{"docId", id}, {"pageIndex", 0}}).get<std::string>();
  EXPECT_EQ(hidden.find("<!-- Layer: Cotas -->"), std::string::npos);
  EXPECT_NE(hidden.find("<!-- Layer: Mobiliário -->"), std::string::npos);
  EXPECT_EQ(error("get_page_svg", {{"docId", id}, {"pageIndex", 3}}), "Página 3 não existe");
}

// A large sheet's SVG in pieces, escaped part by part on the pool: the pieces join to the JSON string
// of the whole SVG, also where a part holds an image or text too long to be escaped where it is written.
TEST_F(ViewerCommands, PageSvgInPiecesIsTheJsonStringOfTheWholeSvg) {
  Page large;
  large.name = "Planta \"grande\"";
  std::string long_text;
  // Every thousandth step adds a quote, a backslash and a tab, which need escaping in JSON; the
  // others add a two-byte letter. That makes 700 × 3 + 699,300 × 2 = 1,400,700 bytes, with many
  // places where a careless cut would split a character.
  for (int i = 0; i < 700000; ++i) long_text += i % 1000 ? "ã" : "\"\\\t";
  for (int i = 0; i < 20000; ++i) {
    large.primitives.push_back(line(0, 0, i * 1.25, 10));
    // Texts fall at 0, 5000, 10000 and 15000, and the one at 5000 is the long one. Long and short
    // parts are thus mixed with plain lines, and the image is set among them at 10000.
    if (i % 5000 == 0) large.primitives.push_back(text(i == 5000 ? long_text : "Ação \"" + std::to_string(i) + "\""));
    if (i == 10000) large.primitives.push_back(Image{"foto", 0, 0, 1, 1, {}});
  }
  // The image primitive refers to this resource by the name "foto". Its 1,500,000 bytes would fill
  // 2,000,000 characters in base64.
  large.resources = {{"foto", SharedBytes(std::vector<std::uint8_t>(1500000, 7)), "image/png", ResourceKind::Image}};
  Document document;
  document.pages = {large};
  const std::string doc = state->add_document(std::move(document));
  const std::string args = dump_json(Json{{"docId", doc}, {"pageIndex", 0}});

  // The promise is held by a shared pointer because the callback has to be copyable, and so that
  // it lives until the answer arrives. The future then makes the test wait for an answer that may
  // come from another thread.
  auto answer = std::make_shared<std::promise<CommandAnswer>>();
  auto future = answer->get_future();
  ASSERT_TRUE(dispatcher.dispatch_in_pieces("get_page_svg", args, [answer](CommandAnswer a) { answer->set_value(std::move(a)); }));
  const CommandAnswer in_pieces = future.get();
  ASSERT_TRUE(in_pieces.json_pieces) << in_pieces.error;
  std::string joined;
  std::size_t pieces = 0;
  // A piece is only a view, so it is appended to the joined text at once rather than kept for
  // later.
  in_pieces.json_pieces([&](std::string_view piece) {
    ++pieces;
    joined += piece;
  });
  // Without this the test would also pass if the whole string came as a single piece.
  EXPECT_GT(pieces, 10u);
  const std::string whole = json_string(page_to_svg(large, false));
  // Compared with EXPECT_TRUE so that a failure prints the offset of the first difference instead
  // of two texts of several megabytes.
  EXPECT_TRUE(joined == whole) << "differ at " << std::mismatch(joined.begin(), joined.end(), whole.begin(), whole.end()).first - joined.begin();
  // The ordinary way of asking must give the same string, so callers can use either.
  EXPECT_TRUE(run("get_page_svg", Json::parse(args)).json == whole);
}

TEST_F(ViewerCommands, GeometryBinIsCachedPerVersionAndTolerance) {
  const Json request = {{"docId", id}, {"pageIndex", 0}, {"tolerance", 0}};
  const CommandAnswer first = run("get_page_geometry_bin", request);
  ASSERT_EQ(first.kind, CommandAnswer::Kind::Pieces) << first.error;
  EXPECT_EQ(first.pieces->joined(), encode_geom_bin(page_geometry((*state->get_document(id))->pages[0], 0)));
  EXPECT_EQ(cached_entries(), 1u);

  // A hit hands the very buffer the first answer made and the cache keeps, not a copy of it.
  Json negative = request;
  // A negative tolerance counts as 0: this request finds the entry stored under tolerance 0 and
  // adds none of its own.
  negative["tolerance"] = -1;
  const CommandAnswer hit = run("get_page_geometry_bin", negative);
  ASSERT_EQ(hit.kind, CommandAnswer::Kind::Pieces) << hit.error;
  EXPECT_EQ(hit.pieces, first.pieces);
  EXPECT_EQ(cached_entries(), 1u);

  json("set_layer_visibility", {{"docId", id}, {"pageIndex", 0}, {"layerName", "Cotas"}, {"visible", false}});
  const CommandAnswer after = run("get_page_geometry_bin", request);
  // Hiding the layers raised the version, which is part of the cache key. The request therefore
  // misses and adds a second entry, while the one for the earlier version stays.
  EXPECT_EQ(cached_entries(), 2u);
  // Smaller because the hidden layers' primitives are left out of the buffer.
  EXPECT_LT(after.pieces->size(), first.pieces->size());

  Json missing_page = request;
  missing_page["pageIndex"] = 3;
  EXPECT_EQ(error("get_page_geometry_bin", missing_page), "Página 3 não existe");
  EXPECT_EQ(error("get_page_geometry", missing_page), "Página 3 não existe");
  EXPECT_EQ(cached_entries(), 2u);
  // With both the document and the page wrong, the document is reported: it is looked up before
  // the page index is checked.
  missing_page["docId"] = "nenhum";
  EXPECT_EQ(error("get_page_geometry_bin", missing_page), "Documento não encontrado");
}

TEST_F(ViewerCommands, GeometryBinAskedNotToBeCachedUsesTheCacheButAddsNothing) {
  const Json kept = {{"docId", id}, {"pageIndex", 0}, {"tolerance", 0.5}};
  const CommandAnswer first = run("get_page_geometry_bin", kept);
  Json passing = kept;
  // Tolerance 0.5 is already cached, so this request can be met from there, and its bytes must
  // equal those of the first answer.
  passing["cache"] = false;
  EXPECT_EQ(run("get_page_geometry_bin", passing).pieces->joined(), first.pieces->joined());
  // Tolerance 4 is not cached, so the buffer has to be made for this request. It must be as good
  // as a cached one, yet leave no entry behind.
  passing["tolerance"] = 4;
  const CommandAnswer coarse = run("get_page_geometry_bin", passing);
  ASSERT_EQ(coarse.kind, CommandAnswer::Kind::Pieces) << coarse.error;
  EXPECT_EQ(coarse.pieces->joined(), encode_geom_bin(page_geometry((*state->get_document(id))->pages[0], 4)));
  // Only the first request's buffer is kept.
  EXPECT_EQ(cached_entries(), 1u);
}

TEST_F(ViewerCommands, GeometryJsonIsTheJsonForm) {
  const OrderedJson geometry = json("get_page_geometry", {{"docId", id}, {"pageIndex", 1}, {"tolerance", 0.5}});
  // An empty sheet still has its size and an empty list of primitives. The JSON form leaves the
  // cache untouched, as the next check shows.
  EXPECT_EQ(dump_json(geometry), R"({"width":841,"height":594,"prims":[]})");
  EXPECT_EQ(cached_entries(), 0u);
}

// Readers race a writer that flips a layer with every update: at an even version the layer is shown.
// Every cached buffer must then hold the page exactly as it was at its key's version.
TEST_F(ViewerCommands, ACachedBufferIsNeverNewerThanItsSnapshot) {
  // Works on a copy of the page, so flipping its layers here does not alter the document the
  // threads will share.
  Page page = (*state->get_document(id))->pages[0];
  const auto shown = encode_geom_bin(page_geometry(page, 0.5));
  // Hides exactly the layers that the writer below will hide, which makes this buffer the expected
  // one for odd versions.
  for (Layer& layer : page.layers) layer.visible = layer.name != "Cotas";
  const auto hidden = encode_geom_bin(page_geometry(page, 0.5));
  // Were the two buffers equal, the race could never be seen to go wrong, so the test stops here
  // in that case.
  ASSERT_NE(shown, hidden);

  constexpr std::uint64_t kUpdates = 300;
  std::atomic<bool> done{false};
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  // These threads fill the cache while the document changes under them. They capture locals by
  // reference, which holds because all threads are joined before the function returns.
  for (int r = 0; r < 3; ++r) {
    threads.emplace_back([&] {
      while (!done) run("get_page_geometry_bin", {{"docId", id}, {"pageIndex", 0}, {"tolerance", 0.5}});
    });
  }
  threads.emplace_back([&] {
    while (!done) {
      const std::uint64_t newest = state->document_version(id);
      // Looks at the newest version and the eight before it, so 12 to 20 when the newest is 20.
      // The condition keeps the unsigned subtraction from going below zero at the start.
      for (std::uint64_t v = newest > 8 ? newest - 8 : 0; v <= newest; ++v) {
        // The cache is locked just for the lookup, and the comparison runs on the returned buffer.
        // A version that is not in the cache is passed over, as not each one gets requested in
        // time.
        const auto buffer = state->geometry_cache().lock()->get({id, 0, v, 0.5});
        if (buffer && (*buffer)->joined() != (v % 2 == 0 ? shown : hidden)) ++wrong;
      }
    }
  });
  // The version starts at 0 and nothing else updates the document, so update i brings it to
  // version i. Showing the layer when i is even keeps parity and visibility in step.
  for (std::uint64_t i = 1; i <= kUpdates; ++i) {
    run("set_layer_visibility", {{"docId", id}, {"pageIndex", 0}, {"layerName", "Cotas"}, {"visible", i % 2 == 0}});
  }
  // Set once the updates are over. The counter is read after the join, when no thread can still
  // raise it.
  done = true;
  for (auto& thread : threads) thread.join();
  // A miscount would mean that version and content were taken at different moments: version 4
  // noted, update 5 applied, and the hidden sheet then stored under 4.
  EXPECT_EQ(wrong, 0);
}

class OpenFile : public ViewerCommands {
 protected:
  // Declared before dir, whose value is taken from it. The in-memory document of the base fixture
  // is still there, and some tests use its version to show that a failed command left it alone.
  fixtures::ScratchDir scratch;
  fs::path dir = scratch.path();
  std::string write(const std::string& name, std::string_view bytes) { return scratch.write(name, bytes).string(); }
};

TEST_F(OpenFile, ErrorsNameThePathAndStoreNothing) {
  const std::string missing = (dir / "nada.dwf").string();
  EXPECT_EQ(error("open_file", {{"path", missing}}), "Ficheiro não encontrado: " + missing);

  const std::string folder = (dir / "pasta.pdf").string();
  // The folder exists and has a PDF name, so it gets past the check for a missing file and fails
  // on reading, with the path quoted in the PDF import's own message.
  fs::create_directory(folder);
  const std::string folder_error = error("open_file", {{"path", folder}});
  EXPECT_TRUE(folder_error.starts_with("Erro ao abrir PDF '" + folder + "': Erro de IO: ")) << folder_error;

  // A DWF package named .pdf goes to the PDF import, whatever its content.
  const std::string dwf_as_pdf = write("PLANTA.PDF", "PK\3\4 not a pdf");
  EXPECT_TRUE(error("open_file", {{"path", dwf_as_pdf}})
                  .starts_with("Erro ao abrir PDF '" + dwf_as_pdf + "': Erro de parsing PDF (qpdf): "));

  const std::string junk = write("lixo.dwfx", "not a package");
  EXPECT_TRUE(error("open_file", {{"path", junk}}).starts_with("Erro ao abrir ficheiro '" + junk + "': "));
  // None of the failed openings changed the document that was already there.
  EXPECT_EQ(state->document_version(id), 0u);
}

// The sheet list comes from the fixed document alone; a sheet's content is read when a command needs
// it, and a sheet whose page turns out unreadable keeps its place and answers why.
TEST_F(OpenFile, SheetsAreReadOnFirstUseAndAnUnreadableOneAnswersItsError) {
  // The Path element of the second page is never closed, so its XML cannot be parsed. The fixed
  // document lists both pages with their sizes, which is enough to open the package.
  const std::vector<std::uint8_t> package =
      fixtures::DwfxBuilder()
          .fixed_document("Documents/1/FixedDocument.fdoc",
                          {{"Pages/1.fpage", "100", "50"}, {"Pages/2.fpage", "80", "40"}})
          .fixed_page("Documents/1/Pages/1.fpage", 100, 50,
                      "<Glyphs UnicodeString=\"Corte A\" FontRenderingEmSize=\"10\" OriginX=\"1\" OriginY=\"9\"/>")
          .part("Documents/1/Pages/2.fpage", "<FixedPage><Path></FixedPage>")
          .build();
  const std::string path = write("Conjunto.dwfx", std::string_view(reinterpret_cast<const char*>(package.data()), package.size()));
  const OrderedJson opened = json("open_file", {{"path", path}});
  const std::string doc = opened["id"];
  EXPECT_EQ(opened["page_count"], 2);
  EXPECT_EQ(json("get_page_names", {{"docId", doc}}).size(), 2u);
  // Read through the outline, which leaves the sheets' content unread; asking for the full
  // document here could change the very thing being checked. The names were answered just before,
  // so they need no content either.
  EXPECT_TRUE(has_unread_content(**state->get_document_outline(doc), 0));
  EXPECT_TRUE(has_unread_content(**state->get_document_outline(doc), 1));

  EXPECT_NE(json("get_page_svg", {{"docId", doc}, {"pageIndex", 0}}).get<std::string>().find("Corte A"), std::string::npos);
  // Drawing sheet 0 read that sheet alone: its neighbour still counts as unread.
  EXPECT_FALSE(has_unread_content(**state->get_document_outline(doc), 0));
  EXPECT_TRUE(has_unread_content(**state->get_document_outline(doc), 1));
  EXPECT_EQ(state->document_version(doc), 0u) << "reading a sheet changes no version";

  const std::string unreadable = error("get_page_svg", {{"docId", doc}, {"pageIndex", 1}});
  EXPECT_TRUE(unreadable.starts_with("Erro ao abrir ficheiro: ")) << unreadable;
  // A different command gives the same error for the sheet, so the cause does not depend on which
  // one asks first.
  EXPECT_EQ(error("get_layers", {{"docId", doc}, {"pageIndex", 1}}), unreadable);
  // A command that covers the whole document does not fail over one bad sheet; the unreadable one
  // gives an empty text in its place.
  EXPECT_EQ(json("get_page_texts", {{"docId", doc}}), OrderedJson({"Corte A", ""}));
  EXPECT_EQ(json("get_page_names", {{"docId", doc}}).size(), 2u);
}

// Every command that reads a drawing by path reads PDF files as open_file does.
TEST_F(OpenFile, EveryCommandReadsAPdf) {
  const std::vector<std::uint8_t> bytes = fixtures::pdf_sheet_set(2);
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const std::string pdf = write("Conjunto.pdf", text);
  // Same content under another name and with an upper-case extension, so each pair of paths below
  // covers both spellings.
  const std::string other = write("Revisao.PDF", text);

  const OrderedJson opened = json("open_file", {{"path", pdf}});
  EXPECT_EQ(opened["page_count"], 2);
  const OrderedJson appended = json("append_pages_from_file", {{"docId", opened["id"]}, {"path", other}});
  // The two sheets of the document and the two from the file add up to four.
  EXPECT_EQ(appended["page_count"], 4);
  const OrderedJson pair = json("cmd_compare_get_two_documents", {{"docAPath", pdf}, {"docBPath", other}});
  EXPECT_FALSE(pair.empty());
  const Json sheets{{"docAPath", pdf}, {"sheetAIdx", 1}, {"docBPath", other}, {"sheetBIdx", 0}};
  const OrderedJson svgs = json("cmd_compare_get_pages_svg", sheets);
  EXPECT_FALSE(svgs.empty());
  const std::string converted = (dir / "Conjunto.dwfx").string();
  EXPECT_TRUE(json("convert_to_dwfx", {{"inputPath", pdf}, {"outputPath", converted}}).is_null());
  // The converted file is read back from disk, which shows that it can be opened and holds both
  // sheets, not merely that the command reported no error.
  EXPECT_EQ(open_any_drawing(converted)->pages.size(), 2u);

  // It begins like a PDF but has no objects, so it reaches the PDF parser and fails there. The
  // target document keeps version 0, which shows nothing was appended before the failure.
  const std::string broken = write("avariado.pdf", "%PDF-1.7 nothing else");
  EXPECT_TRUE(error("append_pages_from_file", {{"docId", id}, {"path", broken}})
                  .starts_with("Erro ao abrir '" + broken + "': Erro de parsing PDF (qpdf): "));
  EXPECT_EQ(state->document_version(id), 0u);
}

// Pipes, devices and folders are refused before a byte is read, whatever their extension, by every
// command that opens a file by path; a path with a NUL byte names no file.
TEST_F(OpenFile, RefusesWhatIsNotARegularFile) {
  const std::string drawing = write("abc.dwfx", "not a package");
  // Reading /dev/zero would never reach an end. The second path is a link to it with a PDF name,
  // so the check must look at what the link leads to and not at the link or its extension.
  std::vector<std::string> paths{"/dev/zero", (dir / "zero.pdf").string(), dir.string()};
  fs::create_symlink("/dev/zero", paths[1]);
  for (const char* name : {"pipe.pdf", "pipe.dwfx", "pipe"}) {
    paths.push_back((dir / name).string());
    // Opening a pipe for reading normally waits for a writer. None exists here, so a command that
    // opened one before checking its type would hang the test.
    ASSERT_EQ(::mkfifo(paths.back().c_str(), 0600), 0);
  }
  const std::string doc = state->add_document(three_sheets());
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    for (const std::string& text :
         {error("open_file", {{"path", path}}), error("append_pages_from_file", {{"docId", doc}, {"path", path}}),
          error("cmd_compare_get_two_documents", {{"docAPath", path}, {"docBPath", drawing}}),
          error("cmd_compare_get_document_pairs", {{"docAPath", path}, {"docBPath", drawing}})}) {
      // The second drawing of a comparison is a regular file that is no package either. Finding
      // the first path in the message shows that the refusal concerns that one.
      EXPECT_NE(text.find(path + "'"), std::string::npos) << text;
      EXPECT_TRUE(text.ends_with(kNotRegularFileText)) << text;
    }
    const std::string converted = error("convert_to_dwfx", {{"inputPath", path}, {"outputPath", (dir / "out.dwfx").string()}});
    EXPECT_TRUE(converted.starts_with("Erro ao converter: Erro ao ler ficheiro: ")) << converted;
    EXPECT_TRUE(converted.ends_with(kNotRegularFileText)) << converted;
    // Verification gives the reason without the path, so the whole text can be compared.
    EXPECT_EQ(error("verify_signatures", {{"filePath", path}}), std::string("Erro de I/O: ") + kNotRegularFileText);
  }
  // The length of 5 is needed because a literal would otherwise end at its NUL. Cut at that byte,
  // the path would name the existing abc.dwfx, so the error must come from the full path.
  const std::string with_nul = drawing + std::string("\0.pdf", 5);
  EXPECT_EQ(error("open_file", {{"path", with_nul}}), "Ficheiro não encontrado: " + with_nul);
  EXPECT_EQ(error("append_pages_from_file", {{"docId", doc}, {"path", with_nul}}), "Ficheiro não encontrado: " + with_nul);
  EXPECT_TRUE(error("cmd_compare_get_two_documents", {{"docAPath", with_nul}, {"docBPath", drawing}})
                  .ends_with("Ficheiro não encontrado: " + with_nul));
  EXPECT_EQ(state->document_version(doc), 0u);
}

// Opening or appending an unchanged file again shares what the first read decoded; edits stay with
// their document, and a file that changed is read anew.
TEST_F(OpenFile, AnUnchangedFileOpenedAgainSharesItsDecodedSheets) {
  const auto pdf_text = [](std::size_t sheets) {
    const std::vector<std::uint8_t> bytes = fixtures::pdf_sheet_set(sheets);
    return std::string(bytes.begin(), bytes.end());
  };
  const std::string path = write("Conjunto.pdf", pdf_text(2));
  // Each call opens the file as a new document and returns its snapshot, which keeps that state of
  // the document alive while others are opened and edited.
  const auto open = [&] { return state->get_document(json("open_file", {{"path", path}})["id"]).value(); };
  const DocumentSnapshot first = open();
  // Sharing is worth testing only when the sheet has content, so the test stops here if it has
  // none.
  ASSERT_FALSE(first->pages[0].primitives.empty());
  // Renames a sheet in a separate document opened from the same file. The new name must not show
  // up in the next opening, which the name check below confirms.
  json("rename_page", {{"docId", json("open_file", {{"path", path}})["id"]}, {"pageIndex", 0}, {"newName", "Outra"}});

  const DocumentSnapshot again = open();
  EXPECT_TRUE(again->pages[0].primitives.shares_with(first->pages[0].primitives));
  EXPECT_EQ(again->pages[0].name, first->pages[0].name);
  EXPECT_EQ(*again, *first);
  const auto appended = state->get_document(
      json("append_pages_from_file", {{"docId", json("open_file", {{"path", path}})["id"]}, {"path", path}})["id"]);
  ASSERT_EQ(appended.value()->pages.size(), 4u);
  // Pages 0 and 1 belong to the document and pages 2 and 3 were appended, so page 2 is the file's
  // first sheet again. Its primitives are shared with the very first opening.
  EXPECT_TRUE((*appended)->pages[2].primitives.shares_with(first->pages[0].primitives));

  // The path stays the same while the content changes, so a reader going by the path alone would
  // still answer two sheets.
  write("Conjunto.pdf", pdf_text(3));
  EXPECT_EQ(open()->pages.size(), 3u);
}

TEST_F(OpenFile, OpensARealDwfxTwiceUnderTwoIds) {
  REAL_FILES_OR_SKIP(real_files);
  const std::string path = (real_files / "dwfx-tyrannosaurus.dwfx").string();
  const OrderedJson first = json("open_file", {{"path", path}});
  const OrderedJson second = json("open_file", {{"path", path}});
  std::vector<std::string> keys;
  for (const auto& item : first.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "page_count", "title", "author", "description", "source_path",
                                            "annotations"}));
  EXPECT_EQ(first["page_count"], 1);
  EXPECT_EQ(first["source_path"], path);
  EXPECT_FALSE(first.contains("warning"));
  // Each opening gets its own id, even for the same unchanged file, so the two can be edited
  // apart.
  EXPECT_NE(first["id"], second["id"]);
  const CommandAnswer geometry = run("get_page_geometry_bin", {{"docId", first["id"]}, {"pageIndex", 0}, {"tolerance", 0.5}});
  ASSERT_EQ(geometry.kind, CommandAnswer::Kind::Pieces) << geometry.error;
  EXPECT_GT(geometry.pieces->size(), 29u);
}

// Two sheets that both write in the same two font programs, stored obfuscated.
class FontsByFamily : public OpenFile {
 protected:
  // Declared before doc, whose initialiser writes these programs into the package. The base
  // fixture is complete by then, so the scratch folder and the dispatcher can already be used.
  std::vector<std::vector<std::uint8_t>> programs = {program(1), program(2)};
  std::string doc =
      json("open_file", {{"path", write_xps("Fontes.xps", fixtures::fonts_and_images_xps(2, programs, {}))}})["id"];

  std::string write_xps(std::string_view name, const std::vector<std::uint8_t>& bytes) {
    return scratch.write(name, bytes).string();
  }

  static std::vector<std::uint8_t> program(std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(200);
    // The cast keeps the low eight bits. The first byte is 31 for seed 1 and 62 for seed 2, and
    // this distance of 31 holds at each position, so the two programs can be told apart anywhere.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + seed * 31);
    return bytes;
  }
  std::vector<std::uint8_t> geom_bin(std::size_t page) {
    const CommandAnswer answer = run("get_page_geometry_bin", {{"docId", doc}, {"pageIndex", page}, {"tolerance", 0.5}});
    EXPECT_EQ(answer.kind, CommandAnswer::Kind::Pieces) << answer.error;
    return answer.pieces->joined();
  }
  static bool holds(const std::vector<std::uint8_t>& haystack, const std::vector<std::uint8_t>& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
  }
};

TEST_F(FontsByFamily, SheetsNameTheirFontsWithoutTheirPrograms) {
  for (std::size_t page : {0, 1}) {
    const std::vector<std::uint8_t> bytes = geom_bin(page);
    const auto decoded = tavro::testing::decode_geom_bin(bytes);
    ASSERT_TRUE(decoded) << decoded.error();
    ASSERT_EQ(decoded->fonts.size(), 2u) << "page " << page;
    for (const GeomFont& font : decoded->fonts) {
      EXPECT_TRUE(font.fam.starts_with("vfont-")) << font.fam;
      // The URL field stays empty because the program is fetched by family through get_font
      // instead.
      EXPECT_EQ(font.url, "") << "page " << page;
    }
    for (const auto& program : programs) {
      // A program could hide in the buffer as raw bytes or as base64 text, so both forms are
      // searched for.
      const std::string encoded = base64_encode(program);
      EXPECT_FALSE(holds(bytes, program)) << "page " << page;
      EXPECT_FALSE(holds(bytes, std::vector<std::uint8_t>(encoded.begin(), encoded.end()))) << "page " << page;
    }
  }
}

// The program each family gives is the de-obfuscated one that the sheet's SVG embeds.
TEST_F(FontsByFamily, FontCommandAnswersTheProgramsThePageSvgEmbeds) {
  const auto decoded = tavro::testing::decode_geom_bin(geom_bin(1));
  ASSERT_TRUE(decoded) << decoded.error();
  // Sets are compared because the order of the families carries no meaning here. As the two
  // programs differ, two equal sets also mean that each family gave its own program.
  std::set<std::vector<std::uint8_t>> answered;
  for (const GeomFont& font : decoded->fonts) {
    const CommandAnswer answer = run("get_font", {{"docId", doc}, {"pageIndex", 1}, {"family", font.fam}});
    ASSERT_EQ(answer.kind, CommandAnswer::Kind::Bytes) << answer.error;
    answered.insert(*answer.bytes);
  }
  EXPECT_EQ(answered, std::set<std::vector<std::uint8_t>>(programs.begin(), programs.end()));

  const std::string svg = json("get_page_svg", {{"docId", doc}, {"pageIndex", 1}}).get<std::string>();
  std::set<std::vector<std::uint8_t>> embedded;
  const std::string marker = ";base64,";
  // Each embedded program starts after the marker and ends at the parenthesis closing its
  // url(...). The next search begins one character past the last marker, so the loop always moves
  // on.
  for (auto at = svg.find(marker); at != std::string::npos; at = svg.find(marker, at + 1)) {
    const auto start = at + marker.size();
    embedded.insert(base64_decode(svg.substr(start, svg.find(')', start) - start)).value());
  }
  EXPECT_EQ(embedded, answered);
}

TEST_F(FontsByFamily, FontCommandHandsTheDocumentsProgramWithoutCopyingIt) {
  const auto decoded = tavro::testing::decode_geom_bin(geom_bin(0));
  ASSERT_TRUE(decoded) << decoded.error();
  // The snapshot is held to the end of the test, so the resource pointers taken from it stay
  // valid.
  const auto document = state->get_document(doc);
  ASSERT_TRUE(document);
  for (const GeomFont& font : decoded->fonts) {
    const Resource* program = geometry_font((*document)->pages[0], font.fam);
    ASSERT_NE(program, nullptr) << font.fam;
    const CommandAnswer answer = run("get_font", {{"docId", doc}, {"pageIndex", 0}, {"family", font.fam}});
    ASSERT_EQ(answer.kind, CommandAnswer::Kind::Bytes) << answer.error;
    // Equal addresses prove that the answer refers to the document's own bytes; equal content
    // would also be found in a copy.
    EXPECT_EQ(answer.bytes->data(), program->data.data()) << font.fam;
    EXPECT_EQ(answer.bytes->size(), program->data.size()) << font.fam;
  }
}

TEST_F(FontsByFamily, FontCommandRefusesWhatNamesNoFont) {
  const auto decoded = tavro::testing::decode_geom_bin(geom_bin(0));
  ASSERT_TRUE(decoded) << decoded.error();
  const std::string family = decoded->fonts.at(0).fam;
  const std::string long_family(100000, 'f');
  // The cases go from the document to the page to the family. The package has two sheets, so page
  // 2 is out of range. An empty family leaves two spaces in a row in the message, and a very long
  // one is quoted as an excerpt, not in full.
  const struct {
    Json args;
    std::string error;
  } cases[] = {
      {{{"docId", "nenhum"}, {"pageIndex", 0}, {"family", family}}, "Documento não encontrado"},
      {{{"docId", doc}, {"pageIndex", 2}, {"family", family}}, "Página 2 não existe"},
      {{{"docId", doc}, {"pageIndex", 0}, {"family", "vfont-00000000"}}, "Fonte vfont-00000000 não existe na página 0"},
      {{{"docId", doc}, {"pageIndex", 0}, {"family", ""}}, "Fonte  não existe na página 0"},
      {{{"docId", doc}, {"pageIndex", 0}, {"family", long_family}},
       "Fonte " + argument_excerpt(long_family) + " não existe na página 0"},
  };
  for (const auto& c : cases) EXPECT_EQ(error("get_font", c.args), c.error) << dump_json(c.args).substr(0, 80);
  // A missing family, a number in place of text and a negative index are faults in the arguments
  // themselves. Their message names the command and speaks of no document, page or font.
  for (const Json& args : {Json{{"docId", doc}, {"pageIndex", 0}}, Json{{"docId", doc}, {"pageIndex", 0}, {"family", 7}},
                           Json{{"docId", doc}, {"pageIndex", -1}, {"family", family}}}) {
    const std::string message = error("get_font", args);
    EXPECT_NE(message.find("`get_font`"), std::string::npos) << message;
  }
}

TEST_F(OpenFile, OpensARealPdfWithItsLayersAndTheNote) {
  REAL_FILES_OR_SKIP(real_files);
  const std::string path = (real_files / "pdf/drawing-frame-22x17in-layers.pdf").string();
  const OrderedJson info = json("open_file", {{"path", path}});
  EXPECT_EQ(info["page_count"], 1);
  // The title equals the file's name without its extension, and the sheet name below is built from
  // it with a page number.
  EXPECT_EQ(info["title"], "drawing-frame-22x17in-layers");
  EXPECT_TRUE(info["warning"].get<std::string>().starts_with("Leitura de PDF vectorial: "));
  EXPECT_TRUE(info["annotations"].empty());
  const OrderedJson names = json("get_page_names", {{"docId", info["id"]}});
  EXPECT_EQ(names[0], "drawing-frame-22x17in-layers — Página 1");
  const OrderedJson layers = json("get_layers", {{"docId", info["id"]}, {"pageIndex", 0}});
  EXPECT_EQ(layers.size(), 3u);
  // Sheet search reads the title block, whose words the plotter placed letter by letter.
  const std::string texts = json("get_page_texts", {{"docId", info["id"]}})[0];
  // Looking for whole words shows that letters placed one by one were joined again; with a space
  // between them none of these would be found.
  for (const char* word : {"TITLE", "DRAWN", "CHECKED", "Administrator", "SHEET"}) {
    EXPECT_NE(texts.find(word), std::string::npos) << word;
  }
}

// The A1 sheet measures 841 mm across, both as its scale factor says and as measuring across it gives.
TEST_F(OpenFile, MeasuresTheRealA1SheetAtItsSize) {
  REAL_FILES_OR_SKIP(real_files);
  const std::string doc = json("open_file", {{"path", (real_files / "dwfx-tyrannosaurus.dwfx").string()}})["id"];
  const OrderedJson scale = json("get_page_scale_factor", {{"docId", doc}, {"pageIndex", 0}});
  EXPECT_NEAR(scale["width_mm"].get<double>(), 841, 1);
  EXPECT_NEAR(scale["height_mm"].get<double>(), 594, 1);
  // The width is in the page's own units, so the line measured below runs from edge to edge
  // whatever their scale.
  const double width = (*state->get_document(doc))->pages[0].width;
  const OrderedJson across =
      json("measure_distance", {{"docId", doc}, {"pageIndex", 0}, {"x1", 0}, {"y1", 0}, {"x2", width}, {"y2", 0}});
  EXPECT_EQ(across["unit"], "cm");
  // The distance comes in centimetres, so an 84.1 cm result times 10 gives the 841 mm of the scale
  // factor. Both commands must therefore use the same scale.
  EXPECT_DOUBLE_EQ(across["value"].get<double>() * 10, scale["width_mm"].get<double>());
}

TEST(DocumentWarning, NotesFormatsOfLimitedSupport) {
  Document pdf;
  pdf.source_format = SourceFormat::Pdf;
  EXPECT_TRUE(document_warning(pdf)->starts_with("Leitura de PDF vectorial: "));

  Document legacy;
  // The same key may occur more than once. The first value, "DWF", must not end the search,
  // because the one that calls for the note comes second.
  legacy.metadata.properties = {{"dwf.format", "DWF"}, {"dwf.format", "Whip! 00.55"}, {"dwf.version", "00.55"}};
  EXPECT_EQ(*document_warning(legacy),
            "Formato DWF binário legado (Whip! 00.55). Apenas os metadados foram extraídos — a geometria não é "
            "renderizada nesta versão. Para visualização completa, converta o ficheiro para DWFx ou DWF v6+.");
  // Without a version property nothing follows the name, but the space before it stays in the
  // text.
  legacy.metadata.properties = {{"dwf.format", "Whip!"}};
  EXPECT_TRUE(document_warning(legacy)->starts_with("Formato DWF binário legado (Whip! ). "));

  Document dwfx;
  dwfx.source_format = SourceFormat::Dwfx;
  // The value differs in case in one property and the key in the other, and neither brings up the
  // note.
  dwfx.metadata.properties = {{"dwf.format", "whip!"}, {"DWF.format", "Whip!"}};
  EXPECT_FALSE(document_warning(dwfx));

  // Content left out for the memory budget is noted alone or after the format's note.
  const std::string truncated =
      "O desenho excede o limite de memória de um documento: parte do conteúdo não foi carregada.";
  dwfx.content_truncated = true;
  EXPECT_EQ(document_warning(dwfx), truncated);
  pdf.content_truncated = true;
  EXPECT_TRUE(document_warning(pdf)->starts_with("Leitura de PDF vectorial: "));
  // With both notes the format's comes first, then a blank line and the memory note, so the reader
  // gets both reasons.
  EXPECT_TRUE(document_warning(pdf)->ends_with(".\n\n" + truncated));
}

TEST_F(ViewerCommands, DocumentInfoOfAPdfCarriesTheNote) {
  Document pdf;
  pdf.source_format = SourceFormat::Pdf;
  pdf.metadata.title = "desenho";
  // Added straight to the state and not opened from a path, so the note must come from the stored
  // source format, and there is no source path to report.
  const std::string pdf_id = state->add_document(pdf);
  const OrderedJson info = json("get_document_info", {{"docId", pdf_id}});
  EXPECT_TRUE(info["warning"].get<std::string>().starts_with("Leitura de PDF vectorial"));
  EXPECT_FALSE(info.contains("source_path"));
  // A document without signatures gives an empty list here, where get_signature_info would answer
  // null.
  EXPECT_EQ(json("get_signatures", {{"docId", pdf_id}}), OrderedJson::array());
}

}  // namespace
}  // namespace tavro::app
