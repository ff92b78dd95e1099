/*
 * Pins down the small helpers that read rectangles, number lists, dictionaries, arrays and text
 * out of PDF objects. The object tests load numbered bodies from strings and pass one entry at a
 * time to a helper; the text test passes raw bytes. Together they fix where a helper is strict,
 * where it skips bad entries, and the exact wording of its errors.
 */
#include <gtest/gtest.h>

#include "pdf-reader/object_helpers.hpp"
#include "pdf_test_support.hpp"

namespace tavro::pdf_reader {
namespace {

using testing::load_objects;

TEST(ObjectHelpers, RectanglesAndNumberLists) {
  // Bodies are numbered from 1 in this order, so value(4) is the reference to the bare array in
  // object 5. Inserting a body shifts all the numbers used below.
  const auto pdf = load_objects({
      "<< /V [0 0 612 792] >>", "<< /V [0 0 612] >>", "<< /V [0 0 612 /A] >>", "<< /V 5 0 R >>",
      "[0 0 612 792]", "<< /V [10 /A 0 30 20] >>", "<< /V [30 40 10 20] >>", "<< /V [1 (x) 2.5 [3]] >>",
      "<< /V [0 0 9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
      "999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
      "999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
      "99999999999999999999999999999999999999999999999999999999999999999999999999999999999999999.0 792] >>",
      "<< /V [1 2 3 4 5] >>",
  });
  const PdfFile& file = *pdf.file;
  EXPECT_EQ(read_rect(file, pdf.value(1)), (Rect{0, 0, 612, 792}));
  EXPECT_FALSE(read_rect(file, pdf.value(2)));
  EXPECT_FALSE(read_rect(file, pdf.value(3)));
  EXPECT_EQ(read_rect(file, pdf.value(4)), (Rect{0, 0, 612, 792}));
  EXPECT_FALSE(read_rect(file, pdf.value(9))) << "a non-finite number makes no box";
  EXPECT_FALSE(read_rect(file, pdf.value(10)));

  // Unlike read_rect, this skips entries that are not numbers, so the /A is dropped and four
  // numbers remain. Object 2 still fails, having only three.
  EXPECT_EQ(read_normalized_rect(file, pdf.value(6)), (Rect{10, 0, 30, 20}));
  // The corners are given in reverse, (30, 40) then (10, 20), and come back with the smaller
  // values first.
  EXPECT_EQ(read_normalized_rect(file, pdf.value(7)), (Rect{10, 20, 30, 40}));
  EXPECT_FALSE(read_normalized_rect(file, pdf.value(2)));
  // The string and the nested array are passed over; the 3 inside is not pulled out.
  EXPECT_EQ(read_numbers(file, pdf.value(8)), (std::vector<double>{1, 2.5}));
  EXPECT_TRUE(read_numbers(file, PdfObject()).empty());
}

TEST(ObjectHelpers, ResolveDictAndArrayTexts) {
  const auto pdf = load_objects({"<< /V /X /R 2 0 R /A [1] /D 9 0 R /I 3 0 R >>", "<< /K 1 >>", "7"});
  const PdfFile& file = *pdf.file;
  struct Case {
    const char* key;
    bool dict;
    std::string text;  // empty when it resolves
  };
  // A value of the wrong type is quoted when it stands directly in the dictionary, but named by
  // its reference when it is indirect. Object 9 does not exist, so /D fails the same way for both
  // kinds.
  const Case cases[] = {
      {"/V", true, "PDF malformado: esperava dict, recebido /X"},
      {"/R", true, ""},
      {"/A", true, "PDF malformado: esperava dict, recebido [ 1 ]"},
      {"/D", true, "PDF malformado: ref (9, 0): object (9, 0) not found"},
      {"/I", true, "PDF malformado: ref (3, 0) não é dict: wrong type: expected dictionary, found integer 7"},
      {"/A", false, ""},
      {"/V", false, "PDF malformado: esperava array, recebido /X"},
      {"/R", false, "PDF malformado: ref (2, 0) não é array: wrong type: expected array, found dictionary << /K 1 >>"},
      {"/D", false, "PDF malformado: ref (9, 0): object (9, 0) not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + (c.dict ? " as dict" : " as array"));
    const PdfObject object = pdf.value(1, c.key);
    auto result = c.dict ? resolve_dict(file, object) : resolve_array(file, object);
    EXPECT_EQ(result ? "" : result.error().message(), c.text);
    // The lookup variants must succeed in exactly the cases where the resolve variants do; they
    // only leave out the reason.
    EXPECT_EQ(c.dict ? lookup_dict(file, object).has_value() : lookup_array(file, object).has_value(), c.text.empty());
  }
}

TEST(ObjectHelpers, TextStrings) {
  using namespace std::string_view_literals;
  // The sv suffix keeps the zero bytes, at which a plain literal would end.
  EXPECT_EQ(decode_pdf_text("\xFE\xFF\x00\x41\x00\x42"sv), "AB");
  EXPECT_EQ(decode_pdf_text("\x41\xE9"), "A\xC3\xA9");
  EXPECT_EQ(decode_pdf_text("\xFE\xFF\x00"sv), "");
  EXPECT_EQ(decode_pdf_text("\xFE\xFF"), "");
  // D800 is half of a surrogate pair, so it becomes the replacement character U+FFFD.
  EXPECT_EQ(decode_pdf_text("\xFE\xFF\xD8\x00"sv), "\xEF\xBF\xBD");
  EXPECT_EQ(decode_pdf_text("\xFE\xFF\x00\xE7\x00"sv), "\xC3\xA7") << "odd last byte dropped";
  EXPECT_EQ(decode_pdf_text("\x80\x9F"), "\xC2\x80\xC2\x9F") << "no PDFDocEncoding table";
  EXPECT_EQ(decode_pdf_text("\xFF\xFE\x4C\x00\xE9\x00\x00\x00"sv), "L\xC3\xA9") << "little-endian, terminator dropped";
  EXPECT_EQ(decode_pdf_text("\xEF\xBB\xBF\xC3\xA7\xFF"sv), "\xC3\xA7\xEF\xBF\xBD");
  // No byte order mark is recognised here, so FE and FF become characters themselves. The expected
  // literal is split because an A right after \xBF would be read as another hex digit.
  EXPECT_EQ(latin1_to_string("\xFE\xFF\x41"), "\xC3\xBE\xC3\xBF" "A");
}

}  // namespace
}  // namespace tavro::pdf_reader
