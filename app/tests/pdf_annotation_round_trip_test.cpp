/*
 * Exports annotation records into a PDF, opens that PDF through the dispatcher and compares what
 * comes back with what was sent. One helper does the whole trip, and each test supplies a
 * document, its records and a scratch directory. Records go out with points as [x, y] pairs and
 * come back with points as objects holding x and y, so tests that repeat the trip rebuild the
 * pairs before the next export. Their later cycles are still compared with the first values, which
 * makes small drifts add up and show.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/dispatch/annotation_info.hpp"
#include "app/dispatch/pdf_annotation.hpp"
#include "app/tests/dispatch_call.hpp"
#include "core/support/json.hpp"
#include "pdf/document.hpp"
#include "tools/fixtures/scratch_dir.hpp"

namespace tavro::app {
namespace {

// Writes the document as a PDF with the front-end's records as annotations, saves it under name and
// gives back what open_file answers for it; absent (with the failure reported) when a step fails.
std::optional<OrderedJson> exported_and_opened(const std::shared_ptr<Document>& document, std::string_view records,
                                               const fixtures::ScratchDir& dir, const std::string& name,
                                               Dispatcher& dispatcher) {
  // The records must be well-formed JSON; the error handled below is that of records that parse
  // but don't convert to annotations.
  auto infos = annotation_infos_from_json(parse_json_strict(records).value());
  if (!infos) {
    ADD_FAILURE() << infos.error();
    return std::nullopt;
  }
  const auto annotated = pdf::write_pdf(document, std::nullopt, {}, to_pdf_annotations(*infos));
  if (!annotated) {
    ADD_FAILURE() << annotated.error().message();
    return std::nullopt;
  }
  const auto path = dir.write(name, *annotated);
  // Opening goes through the command with JSON arguments, so the reader and the JSON form of its
  // answer are both covered, not just the PDF parser.
  const auto answer = testing::call(dispatcher, "open_file", dump_json(Json{{"path", path.string()}}));
  if (answer->kind != CommandAnswer::Kind::Json) {
    ADD_FAILURE() << answer->error;
    return std::nullopt;
  }
  return OrderedJson::parse(answer->json);
}

// The front-end's records go out through the PDF writer and come back when the file is opened.
TEST(PdfAnnotationRoundTrip, ExportedAnnotationsComeBackThroughOpenFile) {
  auto document = std::make_shared<Document>();
  // Two sheets of different width, so that an annotation placed on the wrong sheet or scaled by
  // the wrong one can be told apart.
  for (const double width : {1000.0, 800.0}) {
    Page page;
    page.width = width;
    page.height = 700;
    document->pages.push_back(page);
  }
  const fixtures::ScratchDir dir;
  Dispatcher dispatcher{std::make_shared<AppState>(), {}};
  // The arrow comes first here but sits on the second sheet. Annotations come back sheet by sheet,
  // so the expected order is text, polygon, arrow.
  const auto opened = exported_and_opened(document, R"([
      {"id": "a", "mode": "arrow", "pageIndex": 1, "points": [[100, 100], [300, 200]], "measurement": 0,
       "label": "", "doubleArrow": true, "color": "#16a34a", "note": "ver"},
      {"id": "b", "mode": "text", "pageIndex": 0, "points": [[50, 60]], "measurement": 0, "label": "",
       "text": "Cotação errada"},
      {"id": "c", "mode": "polygon", "pageIndex": 0, "points": [[10, 10], [90, 10], [90, 90]],
       "measurement": 12.5, "label": "12,5 m²", "filled": true},
      {"id": "d", "mode": "line", "pageIndex": 7, "points": [[0, 0], [1, 1]], "measurement": 0, "label": ""}
    ])", dir, "anotado.pdf", dispatcher);
  ASSERT_TRUE(opened);
  const OrderedJson& info = *opened;
  ASSERT_EQ(info["annotations"].size(), 3u);  // the one of a sheet that is not there is dropped
  const OrderedJson& text = info["annotations"][0];
  EXPECT_EQ(text["mode"], "text");
  EXPECT_EQ(text["pageIndex"], 0);
  EXPECT_EQ(text["text"], "Cotação errada");
  // Coordinates pass through PDF points and back, so they are compared within a tolerance and not
  // exactly.
  EXPECT_NEAR(text["points"][0]["x"].get<double>(), 50, 1e-3);
  const OrderedJson& polygon = info["annotations"][1];
  EXPECT_EQ(polygon["mode"], "polygon");
  EXPECT_EQ(polygon["filled"], true);
  EXPECT_EQ(polygon["points"].size(), 3u);
  const OrderedJson& arrow = info["annotations"][2];
  EXPECT_EQ(arrow["mode"], "arrow");
  EXPECT_EQ(arrow["pageIndex"], 1);
  // A double arrow has no flag of the same name in the answer: its second head is reported as a
  // head at the start.
  EXPECT_EQ(arrow["arrowStart"], true);
  EXPECT_EQ(arrow["color"], "#16a34a");
  EXPECT_NEAR(arrow["points"][1]["y"].get<double>(), 200, 1e-3);
}

// An ellipse exported and opened again, three times over, keeps its box within 0.01 pt: the box is
// read from the rectangle less its RD differences, not from the rectangle that holds the stroke.
TEST(PdfAnnotationRoundTrip, AnEllipseKeepsItsBoxOverRepeatedRoundTrips) {
  auto document = std::make_shared<Document>();
  Page page;
  page.width = 1000;
  page.height = 700;
  document->pages.push_back(page);
  // The wide stroke matters: the rectangle that holds it is larger than the ellipse's box, and
  // reading that rectangle as the box would make the ellipse grow with each cycle.
  OrderedJson records = OrderedJson::parse(R"([{"id": "e", "mode": "ellipse", "pageIndex": 0,
      "points": [[100, 120], [300, 220]], "measurement": 0, "label": "", "strokeWidth": 4}])");
  const fixtures::ScratchDir dir;
  Dispatcher dispatcher{std::make_shared<AppState>(), {}};
  for (int cycle = 1; cycle <= 3; ++cycle) {
    SCOPED_TRACE(cycle);
    const auto opened =
        exported_and_opened(document, records.dump(), dir, "ciclo-" + std::to_string(cycle) + ".pdf", dispatcher);
    // The next cycle is built from this answer, so a failed step has to end the test here.
    ASSERT_TRUE(opened);
    const OrderedJson& info = *opened;
    ASSERT_EQ(info["annotations"].size(), 1u);
    const OrderedJson& ellipse = info["annotations"][0];
    EXPECT_EQ(ellipse["mode"], "ellipse");
    const auto& points = ellipse["points"];
    ASSERT_EQ(points.size(), 2u);
    // The two points are opposite corners of the box, and which corner comes first is not part of
    // the check; hence the minimum and maximum below.
    const double xs[] = {points[0]["x"].get<double>(), points[1]["x"].get<double>()};
    const double ys[] = {points[0]["y"].get<double>(), points[1]["y"].get<double>()};
    // 0.01 pt is 0.0133 page units.
    EXPECT_NEAR(std::min(xs[0], xs[1]), 100, 0.0133);
    EXPECT_NEAR(std::max(xs[0], xs[1]), 300, 0.0133);
    EXPECT_NEAR(std::min(ys[0], ys[1]), 120, 0.0133);
    EXPECT_NEAR(std::max(ys[0], ys[1]), 220, 0.0133);
    records = OrderedJson::array();
    // The whole answer is sent again, not just its points, so the style read from the PDF is also
    // what the next cycle writes.
    OrderedJson next = ellipse;
    next["points"] = OrderedJson::array({OrderedJson::array({xs[0], ys[0]}), OrderedJson::array({xs[1], ys[1]})});
    records.push_back(next);
  }
}

// The kinds without a PDF subtype of their own come back as themselves, with their own points (0.01 pt
// is 0.0133 page units), their style and colour, over repeated round trips.
TEST(PdfAnnotationRoundTrip, KindsWithoutAPdfSubtypeComeBackAsThemselves) {
  auto document = std::make_shared<Document>();
  Page page;
  page.width = 1000;
  page.height = 700;
  document->pages.push_back(page);
  // The points carry more than an outline would. For the circle, (700, 500) and (730, 540) lie 50
  // apart and the area is 7854, pi times 50 squared: they are the centre and a point on the rim.
  // Its bounding box would be the same for any other rim point, so the original points have to
  // survive by themselves.
  OrderedJson records = OrderedJson::parse(R"([
      {"id": "r", "mode": "radius", "pageIndex": 0, "points": [[100, 100], [160, 140]], "measurement": 72.1,
       "label": "R 72.1", "color": "#16a34a"},
      {"id": "g", "mode": "angle", "pageIndex": 0, "points": [[300, 100], [250, 200], [400, 210]],
       "measurement": 60, "label": "60.0°", "strokeStyle": "dotted"},
      {"id": "a", "mode": "arc", "pageIndex": 0, "points": [[500, 300], [560, 250], [640, 310]],
       "measurement": 150, "label": "150 mm"},
      {"id": "c", "mode": "circle", "pageIndex": 0, "points": [[700, 500], [730, 540]], "measurement": 7854,
       "label": "7854 mm²", "filled": true, "strokeStyle": "dashdot"},
      {"id": "k", "mode": "cloud", "pageIndex": 0, "points": [[100, 400], [300, 400], [300, 600]],
       "measurement": 0, "label": "", "color": "#2563eb"}
    ])");
  // Kept unchanged as the reference for both cycles, while records is replaced after each.
  const OrderedJson written = records;
  const fixtures::ScratchDir dir;
  Dispatcher dispatcher{std::make_shared<AppState>(), {}};
  for (int cycle = 1; cycle <= 2; ++cycle) {
    SCOPED_TRACE(cycle);
    const auto opened =
        exported_and_opened(document, records.dump(), dir, "tipos-" + std::to_string(cycle) + ".pdf", dispatcher);
    ASSERT_TRUE(opened);
    const OrderedJson& back = (*opened)["annotations"];
    ASSERT_EQ(back.size(), written.size());
    records = OrderedJson::array();
    // All five records are on one sheet and come back in the order sent, so the index alone pairs
    // them.
    for (std::size_t i = 0; i < written.size(); ++i) {
      const OrderedJson& sent = written[i];
      const OrderedJson& got = back[i];
      SCOPED_TRACE(sent["mode"].get<std::string>());
      EXPECT_EQ(got["mode"], sent["mode"]);
      // A record sent without a colour comes back with the default red, not without one.
      EXPECT_EQ(got["color"], sent.value("color", "#dc2626"));
      // A style that was not sent has to come back as null; one that was sent has to come back by
      // name.
      EXPECT_EQ(got["strokeStyle"].is_null() ? OrderedJson() : got["strokeStyle"],
                sent.contains("strokeStyle") ? sent["strokeStyle"] : OrderedJson());
      // Comparing with true instead of reading a bool lets a null count as not filled.
      EXPECT_EQ(got["filled"] == true, sent.value("filled", false));
      // A cloud must return as its own mode and not as another shape with a cloud flag; a null or
      // false flag passes.
      EXPECT_NE(got["cloud"], true);
      ASSERT_EQ(got["points"].size(), sent["points"].size());
      OrderedJson points = OrderedJson::array();
      for (std::size_t k = 0; k < sent["points"].size(); ++k) {
        const double x = got["points"][k]["x"].get<double>(), y = got["points"][k]["y"].get<double>();
        EXPECT_NEAR(x, sent["points"][k][0].get<double>(), 0.0133);
        EXPECT_NEAR(y, sent["points"][k][1].get<double>(), 0.0133);
        points.push_back(OrderedJson::array({x, y}));
      }
      // Unlike the ellipse test, this starts from the record as first sent and takes only the
      // points from the answer, so the second cycle tests the drift of points alone.
      OrderedJson next = sent;
      next["points"] = points;
      records.push_back(next);
    }
  }
}

// Each line style comes back as the style it was exported with.
TEST(PdfAnnotationRoundTrip, LineStylesComeBackAsWritten) {
  auto document = std::make_shared<Document>();
  Page page;
  page.width = 1000;
  page.height = 700;
  document->pages.push_back(page);
  const std::vector<std::string> styles = {"dashed", "dotted", "dashdot"};
  // The style must be recognised from the line as written at a thin and at a thicker stroke.
  for (const double width : {1.0, 3.0}) {
    SCOPED_TRACE(width);
    OrderedJson records = OrderedJson::array();
    for (std::size_t i = 0; i < styles.size(); ++i) {
      // Spreads the lines over y = 100, 150 and 200 so that none covers another.
      const double y = 100 + 50.0 * static_cast<double>(i);
      // The nested braces become an object because each inner pair starts with a string; the
      // points start with numbers, so they stay an array of pairs.
      records.push_back({{"id", styles[i]}, {"mode", "line"}, {"pageIndex", 0},
                         {"points", {{100, y}, {400, y}}}, {"measurement", 0}, {"label", ""},
                         {"strokeStyle", styles[i]}, {"strokeWidth", width}});
    }
    // Made anew for each width, so both rounds can use the same file name.
    const fixtures::ScratchDir dir;
    Dispatcher dispatcher{std::make_shared<AppState>(), {}};
    const auto opened = exported_and_opened(document, records.dump(), dir, "estilos.pdf", dispatcher);
    ASSERT_TRUE(opened);
    const OrderedJson& info = *opened;
    ASSERT_EQ(info["annotations"].size(), styles.size());
    // Lines on one sheet keep their order, so position i must hold style i.
    for (std::size_t i = 0; i < styles.size(); ++i) EXPECT_EQ(info["annotations"][i]["strokeStyle"], styles[i]);
  }
}

}  // namespace
}  // namespace tavro::app
