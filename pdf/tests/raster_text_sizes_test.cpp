/*
 * Builds a one-page PDF in memory, reads it back into a document and exports that document as a
 * raster PDF at four resolutions, each of which must succeed. The 12 dpi export is also rendered
 * by a peer program and checked for ink, where the peers are installed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "pdf-reader/read_pdf.hpp"
#include "pdf/raster_export.hpp"
#include "peer_checks.hpp"
#include "tools/fixtures/pdf_file_builder.hpp"
#include "tools/fixtures/scratch_dir.hpp"

namespace tavro::pdf {
namespace {

// A 200-inch sheet whose word is set at 0.1 points under a ×3000 matrix.
std::shared_ptr<const Document> long_sheet_with_tiny_text() {
  fixtures::PdfFileBuilder builder;
  // The matrix scales the Td offset too, so the word starts 0.1 × 3000 = 300 points from the left
  // and bottom edges, inside the 720-point height.
  const int content = builder.add_stream("", "q 3000 0 0 3000 0 0 cm BT /F1 0.1 Tf 0.1 0.1 Td (Corte) Tj ET Q");
  const int font = builder.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  const auto bytes = fixtures::pdf_with_pages(
      builder,
      {"/Contents " + fixtures::pdf_ref(content) + " /Resources << /Font << /F1 " + fixtures::pdf_ref(font) + " >> >>"},
      "/MediaBox [0 0 14400 720]", "");
  auto read = read_pdf(bytes, "long");
  // ASSERT macros need a void function, so a failed read ends the test by exception.
  if (!read) throw std::runtime_error(read.error().message());
  return std::make_shared<const Document>(std::move(*read));
}

// The word, 300 points high, is drawn at every resolution instead of failing in the font engine.
TEST(RasterTextSizes, TinyTextUnderALargeMatrixRastersAtEveryResolution) {
  const auto document = long_sheet_with_tiny_text();
  const fixtures::ScratchDir dir;
  for (const double dpi : {2.0, 12.0, 72.0, 150.0}) {
    SCOPED_TRACE(dpi);
    const auto raster = export_raster_pdf(document, dpi, std::nullopt);
    ASSERT_TRUE(raster) << raster.error();
    if (dpi != 12.0 || !testing::pdf_peers_available()) continue;
    const auto path = dir.write("long.pdf", *raster);
    const auto image = testing::render_pdf_page(path, 1, 12);
    // At 12 dpi the sheet is 2400 by 120 pixels and the word's font size 50 pixels; a blank page
    // would count 0.
    const auto dark = std::count_if(image.pixels.begin(), image.pixels.end(), [](std::uint8_t v) { return v < 128; });
    EXPECT_GT(dark, 100);
  }
}

}  // namespace
}  // namespace tavro::pdf
