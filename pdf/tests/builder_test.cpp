/*
 * Tests the layers that turn values into PDF bytes, from the bottom up. Numbers, names, strings
 * and dictionaries are compared with their exact text, as are the operator lines a page layer
 * collects. The file writer is checked by following its own cross-reference table back to the
 * objects, by comparing a file streamed to disk with one made in memory, and by leaving a reserved
 * object unwritten. The compressor's output is inflated again with zlib and compared with the
 * input.
 */
#include <cstdio>
#include <cmath>
#include <regex>

#include <gtest/gtest.h>
#include <zlib.h>

#include "pdf/builder/document_resources.hpp"
#include "pdf/builder/flate.hpp"
#include "pdf/builder/page_layer.hpp"
#include "pdf/builder/pdf_file_writer.hpp"
#include "pdf/builder/pdf_number.hpp"
#include "pdf/builder/pdf_value.hpp"

namespace tavro::pdf {
namespace {

// append_pdf_number adds to the end of a string, so starting from an empty one leaves just the
// number's text.
std::string number(double value) {
  std::string out;
  append_pdf_number(out, value);
  return out;
}

std::string value_text(const PdfValue& value) {
  std::string out;
  append_value(out, value);
  return out;
}

TEST(PdfBuilderValues, NumbersAreFixedPointWithThreeDecimals) {
  // PDF has no exponent form, so huge values are held at ±1000000000 and tiny ones become 0. NaN
  // and infinity also give 0. Trailing zeros are dropped, 841.8897 giving 841.89 and not 841.890,
  // and -0.0001 must give "0" without a sign.
  const std::pair<double, const char*> cases[] = {
      {75, "75"},           {0.4251968503937008, "0.425"}, {-12.5, "-12.5"},  {3.14159265, "3.142"},
      {0.0001, "0"},        {-0.0001, "0"},                {0.0005, "0.001"}, {-0.25, "-0.25"},
      {NAN, "0"},           {INFINITY, "0"},               {1e300, "1000000000"}, {-1e300, "-1000000000"},
      {841.8897, "841.89"}, {1e-300, "0"},                 {0.1, "0.1"},
      // Halves of a thousandth go away from zero; just below one goes down.
      {0.0025, "0.003"},    {-0.0025, "-0.003"},           {-7.0405, "-7.041"}, {0.0004999999999999999, "0"},
      {999999999.9995, "1000000000"}, {0.02, "0.02"},      {100.1, "100.1"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(number(value), text) << value;
}

TEST(PdfBuilderValues, OperatorLinesHoldEveryOperandAndTheOperator) {
  // Lines longer than the layer's line buffer included: many operands, the longest numbers, a long operator.
  const std::string long_op(300, 'x');
  // Each number takes 15 characters with its space, so twenty make 300, as long as the long
  // operator.
  std::string twenty_numbers;
  for (int i = 0; i < 20; ++i) twenty_numbers += "-999999999.999 ";
  DocumentResources resources;
  PageLayer layer(resources);
  layer.op({0.5, -12.25, 841.8897}, "re");
  layer.op({}, "n");
  layer.op({-999999999.999, -999999999.999, -999999999.999, -999999999.999, -999999999.999,
            -999999999.999, -999999999.999, -999999999.999, -999999999.999, -999999999.999,
            -999999999.999, -999999999.999, -999999999.999, -999999999.999, -999999999.999,
            -999999999.999, -999999999.999, -999999999.999, -999999999.999, -999999999.999},
           "d");
  layer.op({1, 2}, long_op);
  // An operator without operands stands alone on its line, with no space in front: "n".
  EXPECT_EQ(layer.content(), "0.5 -12.25 841.89 re\nn\n" + twenty_numbers + "d\n1 2 " + long_op + "\n");
}

TEST(PdfBuilderValues, Reals32AreShortestForTheirFloat) {
  // These keep as many digits as the float needs, not three decimals: 22 / 255 gives 0.08627451,
  // and 1e-7 is written out where the double form would give 0. Minus zero, NaN and huge values
  // are treated as for doubles.
  const std::pair<float, const char*> cases[] = {
      {0.18f, "0.18"},   {656.325f, "656.325"}, {-1.5625f, "-1.5625"}, {22 / 255.0f, "0.08627451"},
      {1.0f, "1"},       {-0.0f, "0"},          {NAN, "0"},            {1e30f, "1000000000"},
      {1e-7f, "0.0000001"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(value_text(PdfReal32{value}), text) << value;
  EXPECT_EQ(value_text(PdfRef{12, 3}), "12 3 R");
}

TEST(PdfBuilderValues, NamesStringsAndDictionariesAreWrittenInPdfSyntax) {
  // Characters that would end or confuse a name become # and two hex digits: space 20, # 23, ( 28,
  // ) 29.
  EXPECT_EQ(value_text(name("A B#(x)")), "/A#20B#23#28x#29");
  // Brackets and backslashes get a backslash, while the newline and the byte E9 are written in
  // octal, 012 and 351. The flag on the next string asks for hex digits instead.
  EXPECT_EQ(value_text(PdfString{"a(b)\\c\n\xe9"}), "(a\\(b\\)\\\\c\\012\\351)");
  EXPECT_EQ(value_text(PdfString{"\x01\xAB", true}), "<01AB>");
  // Text is turned from UTF-8 into UTF-16 after the mark FEFF: a is 0061, ç is 00E7.
  EXPECT_EQ(value_text(text_string("aç")), "<FEFF006100E7>");
  PdfDict dict;
  // Setting Type a second time replaces its value where it stands, so the key appears once and
  // still comes first.
  dict.set("Type", name("Page")).set("Count", 3).set("Kids", array({PdfRef{4}, PdfRef{7}})).set("Type", name("Pages"));
  EXPECT_EQ(value_text(dict), "<</Type /Pages/Count 3/Kids [4 0 R 7 0 R]>>");
  EXPECT_EQ(value_text(array({true, PdfNull{}, 0.5})), "[true null 0.5]");
}

TEST(PdfBuilderFile, CrossReferenceOffsetsPointAtTheirObjects) {
  PdfFileWriter file("1.5");
  // Numbers are given in the order of reserving, 1, 2 and 3, which the trailer check below relies
  // on.
  const PdfRef catalog = file.reserve(), info = file.reserve(), data = file.reserve();
  // Written out of number order on purpose.
  file.write_stream(data, PdfDict(), "stream bytes");
  file.write(info, PdfDict().set("Title", text_string("x")));
  file.write(catalog, PdfDict().set("Type", name("Catalog")));
  auto bytes = file.finish(catalog, info);
  ASSERT_TRUE(bytes);
  const std::string text(bytes->begin(), bytes->end());
  EXPECT_EQ(text.rfind("%PDF-1.5\n", 0), 0u);
  // "startxref" cannot match by mistake, as a different number follows its newline. The 4 counts
  // objects 1 to 3 and the free entry 0.
  const std::size_t table = text.find("xref\n0 4\n");
  ASSERT_NE(table, std::string::npos);
  EXPECT_NE(text.find("startxref\n" + std::to_string(table) + "\n%%EOF\n"), std::string::npos);
  for (int number = 1; number <= 3; ++number) {
    // The table's two heading lines take 9 bytes and each entry 20, entry 0 included, so object
    // 2's entry starts at table + 49. Its first ten characters are the object's offset.
    const std::size_t entry = table + 9 + 20 * number;
    const std::size_t offset = std::stoul(text.substr(entry, 10));
    EXPECT_EQ(text.substr(offset, 8), std::to_string(number) + " 0 obj\n");
  }
  EXPECT_NE(text.find("<</Length 12>>\nstream\nstream bytes\nendstream"), std::string::npos);
  EXPECT_NE(text.find("trailer\n<</Size 4/Root 1 0 R/Info 2 0 R>>"), std::string::npos);
}

// A file streamed to disk, from any point on, has the bytes of the one made in memory, a version set
// after the header went out included.
TEST(PdfBuilderFile, AFileStreamedToDiskHasTheBytesOfTheOneInMemory) {
  const auto make = [](std::FILE* disk) {
    PdfFileWriter file("1.5");
    const PdfRef catalog = file.reserve(), info = file.reserve(), data = file.reserve();
    file.write_stream(data, PdfDict(), "stream bytes");
    // One object is already written by now, so the bytes held in memory until here must reach the
    // disk as well.
    if (disk) file.stream_to(disk);
    file.write(info, PdfDict().set("Title", text_string("x")));
    file.write(catalog, PdfDict().set("Type", name("Catalog")));
    file.set_version("1.6");
    return file.finish(catalog, info);
  };
  const auto in_memory = make(nullptr);
  ASSERT_TRUE(in_memory);
  std::FILE* disk = std::tmpfile();
  ASSERT_NE(disk, nullptr);
  const auto streamed = make(disk);
  ASSERT_TRUE(streamed);
  EXPECT_TRUE(streamed->empty());
  // One byte of room more than expected lets a file that is too long show up as a difference in
  // size.
  std::vector<std::uint8_t> on_disk(in_memory->size() + 1);
  // The writer leaves the position somewhere in the file, and C asks for a repositioning between
  // writing and reading the same stream.
  std::rewind(disk);
  on_disk.resize(std::fread(on_disk.data(), 1, on_disk.size(), disk));
  std::fclose(disk);
  EXPECT_EQ(on_disk, *in_memory);
}

TEST(PdfBuilderFile, ObjectReservedButNeverWrittenFailsTheFile) {
  PdfFileWriter file("1.5");
  const PdfRef catalog = file.reserve(), info = file.reserve();
  file.write(catalog, PdfDict());
  const auto bytes = file.finish(catalog, info);
  ASSERT_FALSE(bytes);
  // The catalog is object 1 and is written; info is object 2, and the message must name it.
  EXPECT_EQ(bytes.error(), "objecto 2 não escrito");
}

// The bytes of a zlib stream, or a text saying why they are not one.
std::string inflated(const std::string& compressed, std::size_t size) {
  std::string out(size, '\0');
  // Goes in as the room available and comes back as the bytes produced. A stream that inflates to
  // more than size gives an error and not a shortened result.
  uLongf length = static_cast<uLongf>(size);
  const int status = uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
                                reinterpret_cast<const Bytef*>(compressed.data()), static_cast<uLong>(compressed.size()));
  if (status != Z_OK) return "zlib error " + std::to_string(status);
  out.resize(length);
  return out;
}

// Small and large inputs, in one piece or several, come back as their joined bytes.
TEST(PdfBuilderFlate, PiecesInflateToTheirJoinedBytes) {
  const std::string operators = "0 0 m 10 10 l S\n", large(17 << 20, 'x');
  // The views point into operators and large, which live until the end of the test. The cases
  // cover empty pieces beside full ones, no bytes at all, and 17 MiB in one piece or between two
  // short ones.
  const std::vector<std::vector<std::string_view>> cases = {
      {operators}, {"/OC /OC0 BDC\n", operators, "EMC\n"}, {"", operators, ""}, {"", "", ""}, {""}, {large},
      {"q\n", large, "Q\n"}};
  for (const auto& pieces : cases) {
    std::string joined;
    for (std::string_view piece : pieces) joined += piece;
    std::optional<std::string> compressed;
    // The pieces are passed as a braced list, whose length is fixed in the source, so each count
    // needs its own call. A case with another number of pieces would stop at the assert.
    if (pieces.size() == 1) compressed = flate_compress({pieces[0]});
    if (pieces.size() == 3) compressed = flate_compress({pieces[0], pieces[1], pieces[2]});
    ASSERT_TRUE(compressed) << joined.size();
    // The 64 bytes allow for the stream's own overhead on tiny inputs: for no bytes the limit is
    // 64, for the 16 bytes of operators 72.
    EXPECT_LT(compressed->size(), joined.size() / 2 + 64);
    // Compared with == inside EXPECT_TRUE, so a failure prints the size and not 17 MiB of text.
    EXPECT_TRUE(inflated(*compressed, joined.size()) == joined) << joined.size();
  }
}

}  // namespace
}  // namespace tavro::pdf
