/*
 * Feeds damaged PDFs to read_pdf and passes as long as each call returns; the results are dropped
 * because either a document or an error is fine. read_mutations makes the damaged copies of one
 * file, and the tests supply the originals, first generated ones and then files from disk. Its
 * seed fixes which bits are flipped, so a failing run can be repeated.
 */
#include <filesystem>
#include <fstream>
#include <random>

#include <gtest/gtest.h>

#include "pdf-reader/read_pdf.hpp"
#include "pdf_test_support.hpp"
#include "tools/fixtures/pdf_image_sheets.hpp"
#include "tools/fixtures/pdf_sheet_set.hpp"
#include "tools/fixtures/pdf_text_pages.hpp"
#include "tools/fixtures/real_files.hpp"
#include "tools/fixtures/type1_fonts.hpp"

namespace tavro::pdf_reader {
namespace {

namespace fs = std::filesystem;

// Truncations at twenty points and byte flips at fixed random places: every variant gives a document
// or an error, never a crash or a hang (the sanitizer build runs this too).
void read_mutations(const std::vector<std::uint8_t>& original, std::uint32_t seed) {
  std::mt19937 random(seed);
  for (int cut = 1; cut < 20; ++cut) {
    // Multiplies before dividing, so short files are cut evenly too: 30 bytes at cut 3 keep 90 /
    // 20 = 4. The cuts run from 5% to 95% of the file.
    const std::vector<std::uint8_t> truncated(original.begin(), original.begin() + original.size() * cut / 20);
    (void)read_pdf(truncated, "t");
  }
  for (int variant = 0; variant < 40; ++variant) {
    // Each variant starts from the intact file, so damage does not build up and stays at eight
    // bits or fewer. The file must not be empty, as its size is the divisor below.
    std::vector<std::uint8_t> flipped = original;
    for (int flip = 0; flip < 8; ++flip) {
      flipped[random() % flipped.size()] ^= static_cast<std::uint8_t>(1u << (random() % 8));
    }
    (void)read_pdf(flipped, "t");
  }
}

TEST(PdfMutations, BuilderFilesSurviveTruncationAndFlips) {
  fixtures::PdfFileBuilder builder;
  const std::string content = "q 2 0 0 2 10 10 cm /GS gs 1 0 0 RG [3 1] 0 d 0 0 m 100 0 l 50 80 100 100 0 100 c h "
                              "W n /OC /P BDC 0.5 g 10 10 50 50 re B* EMC Q";
  // The first object added gets number 1 and the group below number 2, which is what the 2 0 R
  // references in the page and the catalog rely on.
  const int stream = builder.add_stream("/Filter /FlateDecode", fixtures::flate_compress(content));
  builder.add("<< /Type /OCG /Name (A) >>");
  const auto bytes = fixtures::pdf_with_pages(
      builder,
      {"/Contents " + fixtures::pdf_ref(stream) +
       " /Resources << /ExtGState << /GS << /LW 2 /CA 0.5 >> >> /Properties << /P 2 0 R >> >> /Annots [<< "
       "/Subtype /Square /Rect [0 0 10 10] >>]"},
      "/MediaBox [0 0 612 792]", "/OCProperties << /OCGs [2 0 R] >>");
  read_mutations(bytes, 1);
  read_mutations(fixtures::pdf_sheet_set(3), 2);
  read_mutations(fixtures::pdf_image_sheets(2), 3);
  read_mutations(fixtures::pdf_text_pages(2), 3);
  const auto type1 = fixtures::type1_program(fixtures::tiny_type1_parts());
  read_mutations(fixtures::simple_type1_font_pdf(type1, false, "ab", "<< /Differences [97 /A /B] >>"), 4);
  read_mutations(fixtures::simple_type1_font_pdf(fixtures::tiny_type1c_program(), true, "AB", ""), 5);
}

TEST(PdfMutations, RealFilesSurviveTruncationAndFlips) {
  REAL_FILES_OR_SKIP(real_files);
  std::uint32_t seed = 10;
  for (const auto& entry : fs::directory_iterator(real_files / "pdf")) {
    SCOPED_TRACE(entry.path().string());
    std::ifstream file(entry.path(), std::ios::binary);
    // Each file gets its own seed, but directory order is unspecified, so a file's seed can differ
    // between machines.
    read_mutations({std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()}, seed++);
  }
}

}  // namespace
}  // namespace tavro::pdf_reader
