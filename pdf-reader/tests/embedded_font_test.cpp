/*
 * Tests how fonts embedded in a PDF become standalone font programs that a page's text refers to
 * by name. The fixture tests read DejaVu Sans from the system, and most of them wrap it in a small
 * PDF built in memory, read that back and compare the resulting resource with the original glyph
 * by glyph through FreeType. The cmap tests skip the PDF and feed hand-made sfnt containers
 * straight to add_unicode_cmap, some with a few bytes changed to make the directory inconsistent.
 * The cache tests load files of bare font descriptors and tell a reused program from a newly
 * decoded one by comparing pointers.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include <gtest/gtest.h>

#include "core/support/fnv1a.hpp"
#include "core/support/utf.hpp"
#include "pdf-reader/embedded_font/cff_sfnt.hpp"
#include "pdf-reader/embedded_font/font_program_cache.hpp"
#include "pdf-reader/embedded_font/free_type_program.hpp"
#include "pdf-reader/embedded_font/outline_cff.hpp"
#include "pdf-reader/embedded_font/sfnt_cmap.hpp"
#include "free_type_face.hpp"
#include "pdf_test_support.hpp"
#include "tools/fixtures/ci_requirement.hpp"

namespace tavro::pdf_reader {
namespace {

using fixtures::pdf_ref;
using fixtures::PdfFileBuilder;
using Bytes = std::vector<std::uint8_t>;
using testing::FreeTypeFace;

const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A file that can't be opened gives an empty vector, not an error, so callers check that it exists
// first.
Bytes file_bytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Big-endian, as sfnt stores its numbers. Each of the upper three bytes is widened before its
// shift, so 0x80 or more in the top byte doesn't reach the sign bit of an int. The index isn't
// checked: four bytes must be there from at on.
std::uint32_t be32(const Bytes& b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

std::string tag_at(const Bytes& b, std::size_t at) { return std::string(b.begin() + at, b.begin() + at + 4); }

// Four digits and the terminator fill the buffer, so the value has to fit 16 bits: snprintf would
// cut 0x1F600 to 1F60.
std::string hex4(unsigned value) {
  char out[5];
  std::snprintf(out, sizeof out, "%04X", value);
  return out;
}

// The tests fill this by position, as in {"Planta", "/CIDToGIDMap /Identity", true, false, 3}, so
// reordering the fields or inserting one changes what they ask for.
struct Type0Page {
  std::string text;           // shown, one code per character
  // Pasted as it is into the descendant font's dictionary; an empty string leaves the entry out.
  std::string glyph_map = "/CIDToGIDMap /Identity";
  // False drops the reference from the font dictionary but still writes the stream, so the object
  // numbers stay the same.
  bool to_unicode = true;
  bool twice = false;         // a second resource name for the same font dictionary and a copy of it
  int pages = 1;              // pages showing the same text in the same font object
};

// Pages showing text with DejaVu Sans embedded as a Type0 font whose codes are the glyph IDs.
Document type0_document(const Type0Page& how, const Bytes& program) {
  const FreeTypeFace original(program);
  std::string codes, bfchar;
  for (const char32_t c : utf8_to_code_points(how.text)) {
    const unsigned glyph = original.glyph(c);
    // With Identity-H and an identity glyph map, the two-byte code, the CID and the glyph ID are
    // one number, so the glyph ID can be written as the code.
    codes += hex4(glyph);
    bfchar += "<" + hex4(glyph) + "> <" + hex4(static_cast<unsigned>(c)) + ">\n";
  }
  // The references below are literal numbers, so the order of the add calls is fixed: 1 catalog, 2
  // page tree, 3 first page, 4 contents, 5 Type0 font, 6 descendant font, 7 descriptor, 8 font
  // program, 9 ToUnicode map, 10 copy of the Type0 font, 11 onwards further pages.
  PdfFileBuilder builder;
  builder.add("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids = "3 0 R";
  // Further pages begin at object 11: with pages = 3 the kids are objects 3, 11 and 12.
  for (int page = 1; page < how.pages; ++page) kids += " " + pdf_ref(10 + page);
  builder.add("<< /Type /Pages /Kids [" + kids + "] /MediaBox [0 0 612 792] >>");
  // F1 and F2 name the same object, F3 a separate but equal dictionary. The contents show text in
  // F1 alone, so the other two matter just for being in the resources.
  const std::string fonts = how.twice ? "/F1 5 0 R /F2 5 0 R /F3 10 0 R" : "/F1 5 0 R";
  const std::string page = "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << " + fonts + " >> >> >>";
  builder.add(page);
  builder.add_stream("", "BT /F1 24 Tf 72 700 Td <" + codes + "> Tj ET");
  const std::string type0 = "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+DejaVuSans /Encoding /Identity-H "
                            "/DescendantFonts [6 0 R]" + std::string(how.to_unicode ? " /ToUnicode 9 0 R" : "") + " >>";
  builder.add(type0);
  builder.add("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ABCDEF+DejaVuSans /CIDSystemInfo << /Registry "
              "(Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 7 0 R /DW 600 " + how.glyph_map + " >>");
  builder.add("<< /Type /FontDescriptor /FontName /ABCDEF+DejaVuSans /Flags 32 /FontFile2 8 0 R >>");
  builder.add_stream("/Filter /FlateDecode",
                     fixtures::flate_compress(std::string_view(reinterpret_cast<const char*>(program.data()), program.size())));
  builder.add_stream("", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                         "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                         "beginbfchar\n" + bfchar + "endbfchar endcmap end end");
  // Written even when twice is false, since it holds number 10 and the further pages count from
  // 11.
  builder.add(type0);
  for (int extra = 1; extra < how.pages; ++extra) builder.add(page);
  builder.set_trailer("/Root 1 0 R");
  return testing::read_document(builder.build());
}

// Throws through at() when the document has no page, so a test fails there instead of reading a
// missing element.
Page type0_page(const Type0Page& how, const Bytes& program) { return type0_document(how, program).pages.at(0); }

class EmbeddedFont : public ::testing::Test {
 protected:
  void SetUp() override {
    // The check has to come before the read: a missing file would leave program_ empty, and a
    // later test indexes into its header.
    if (!std::filesystem::exists(kDejaVuSans)) SKIP_OR_FAIL_UNDER_CI("fonts-dejavu-core is not installed");
    program_ = file_bytes(kDejaVuSans);
  }
  // The whole font file, read afresh for each test because GoogleTest builds a new fixture object
  // every time.
  Bytes program_;
};

TEST_F(EmbeddedFont, TypeZeroTextCarriesARebuiltProgramThatMapsBackToItsGlyphs) {
  // Characters beyond ASCII, with U+2014 among them, so the text has to survive UTF-8 decoding and
  // the ToUnicode map and can't pass as plain bytes.
  const std::string shown = "Ação nº 2 — Édifício";
  const Page page = type0_page({shown}, program_);
  ASSERT_EQ(page.primitives.size(), 1u);
  const Text& text = get_unboxed<Text>(page.primitives[0]);
  EXPECT_EQ(text.text, shown);
  // The subset prefix ABCDEF+ of the base font name must be gone from the family.
  EXPECT_EQ(text.font_family, "'DejaVuSans', sans-serif");
  EXPECT_EQ(text.font_size, 24);
  ASSERT_EQ(page.resources.size(), 1u);
  const Resource& font = page.resources[0];
  EXPECT_EQ(text.font_uri, font.name);
  EXPECT_TRUE(font.name.starts_with("/Resources/Fonts/DejaVuSans-")) << font.name;
  EXPECT_TRUE(font.name.ends_with(".ttf"));
  // Eight characters stand between the hyphen and the four of ".ttf".
  EXPECT_EQ(font.name.size(), std::string("/Resources/Fonts/DejaVuSans-").size() + 8 + 4);
  EXPECT_EQ(font.mime, "font/ttf");
  EXPECT_EQ(font.kind, ResourceKind::Font);

  const Bytes& rebuilt = font.data.vector();
  const FreeTypeFace original(program_), face(rebuilt);
  ASSERT_TRUE(face.loaded());
  EXPECT_EQ(face.charmap_count(), 1);
  // Glyphs must keep their IDs, so the rebuilt program has as many as the original even though few
  // are shown.
  EXPECT_EQ(face.glyph_count(), original.glyph_count());
  for (const char32_t c : utf8_to_code_points(shown)) EXPECT_EQ(face.glyph(c), original.glyph(c)) << std::uint32_t(c);
  EXPECT_EQ(face.glyph(U'Z'), 0u);  // not shown, so not mapped

  // The container: version 1.0, tables in tag order, one cmap, every checksum and the whole-file sum.
  EXPECT_EQ(be32(rebuilt, 0), 0x00010000u);
  // The table count is a 16-bit big-endian number at offset 4.
  const std::size_t n = std::size_t{rebuilt[4]} << 8 | rebuilt[5];
  int cmaps = 0;
  std::uint32_t whole = 0;
  // Sums the file as 32-bit words, wrapping on overflow as sfnt checksums do. The size must be a
  // multiple of 4, or the last be32 would read past the end.
  for (std::size_t i = 0; i < rebuilt.size(); i += 4) whole += be32(rebuilt, i);
  for (std::size_t i = 0; i < n; ++i) {
    // The header takes 12 bytes and each record 16: tag at 0, checksum at 4, offset at 8, length
    // at 12.
    const std::size_t record = 12 + 16 * i;
    if (i > 0) {
      // Strictly less, so a repeated tag fails as well as a wrong order. Bytes are compared, which
      // puts capitals such as OS/2 before cmap.
      EXPECT_LT(tag_at(rebuilt, record - 16), tag_at(rebuilt, record));
    }
    cmaps += tag_at(rebuilt, record) == "cmap";
    EXPECT_EQ(be32(rebuilt, record + 8) % 4, 0u);
  }
  EXPECT_EQ(cmaps, 1);
  // The sfnt format has the adjustment field in head chosen so that the sum of the whole file
  // comes to this constant.
  EXPECT_EQ(whole, 0xB1B0AFBAu);
  EXPECT_TRUE(testing::font_sanitizes(rebuilt, font.name));
}

TEST_F(EmbeddedFont, NoResourceWithoutAnIdentityMap) {
  // Object 9 is the ToUnicode stream, borrowed here because the test needs the map to be a stream
  // and doesn't depend on its contents.
  EXPECT_TRUE(type0_page({"Planta", "/CIDToGIDMap 9 0 R"}, program_).resources.empty());  // a stream
  EXPECT_TRUE(type0_page({"Planta", "/CIDToGIDMap /Other"}, program_).resources.empty());
  EXPECT_EQ(type0_page({"Planta", ""}, program_).resources.size(), 1u);  // absent counts as identity
  // Two-byte codes without ToUnicode or an embeddable program show no text.
  EXPECT_TRUE(type0_page({"Planta", "/CIDToGIDMap /Other", false}, program_).primitives.empty());
}

// Without ToUnicode each glyph is shown through the private-use character U+F0000 + its ID, which the
// rebuilt program maps back to the glyph.
TEST_F(EmbeddedFont, GlyphsWithoutToUnicodeShowThroughPrivateUseCharacters) {
  const Page page = type0_page({"Planta", "/CIDToGIDMap /Identity", false}, program_);
  ASSERT_EQ(page.resources.size(), 1u);
  ASSERT_EQ(page.primitives.size(), 1u);
  const auto* text = get_if_unboxed<Text>(&page.primitives[0]);
  ASSERT_TRUE(text);
  const FreeTypeFace original(program_), rebuilt(page.resources[0].data.vector());
  std::u32string expected;
  // Glyph 36, for example, is expected as U+F0024.
  for (const char32_t c : std::u32string(U"Planta")) expected += char32_t(0xF0000 + original.glyph(c));
  EXPECT_EQ(utf8_to_code_points(text->text), expected);
  for (const char32_t c : std::u32string(U"Planta")) EXPECT_EQ(rebuilt.glyph(0xF0000 + original.glyph(c)), original.glyph(c));
  EXPECT_TRUE(testing::font_sanitizes(page.resources[0].data.vector(), page.resources[0].name));
}

// Three resource names lead to two font dictionaries, which share one descendant font and so one
// program: a single resource must come out.
TEST_F(EmbeddedFont, OneResourceForAProgramLoadedSeveralTimes) {
  const Page page = type0_page({"Planta", "/CIDToGIDMap /Identity", true, true}, program_);
  EXPECT_EQ(page.resources.size(), 1u);
}

TEST_F(EmbeddedFont, PagesSharingAFontObjectEachCarryItsProgram) {
  const Document document = type0_document({"Planta", "/CIDToGIDMap /Identity", true, false, 3}, program_);
  // Read from a separate one-page document, so the comparisons below also show that the resource's
  // name and bytes don't depend on how many pages share the font.
  const Page first = type0_page({"Planta"}, program_);
  ASSERT_EQ(document.pages.size(), 3u);
  for (const Page& page : document.pages) {
    ASSERT_EQ(page.primitives.size(), 1u);
    EXPECT_EQ(get_unboxed<Text>(page.primitives[0]).text, "Planta");
    EXPECT_EQ(get_unboxed<Text>(page.primitives[0]).font_uri, get_unboxed<Text>(first.primitives[0]).font_uri);
    ASSERT_EQ(page.resources.size(), 1u);
    EXPECT_EQ(page.resources[0].name, first.resources[0].name);
    EXPECT_EQ(page.resources[0].data.vector(), first.resources[0].data.vector());
  }
}

// A simple TrueType font and a Type0 one sharing a descriptor, as a CAD program writes one typeface for
// single-byte and for two-byte text: each shows its text in the program's own glyphs.
TEST_F(EmbeddedFont, SimpleAndTypeZeroFontsSharingADescriptorDrawTheSameGlyphs) {
  const std::u32string shown = U"Planta";
  const FreeTypeFace original(program_);
  std::string codes, bfchar;
  for (const char32_t c : shown) {
    codes += hex4(original.glyph(c));
    bfchar += "<" + hex4(original.glyph(c)) + "> <" + hex4(static_cast<unsigned>(c)) + ">\n";
  }
  PdfFileBuilder builder;
  builder.add("<< /Type /Catalog /Pages 2 0 R >>");
  builder.add("<< /Type /Pages /Kids [3 0 R] /MediaBox [0 0 612 792] >>");
  builder.add("<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> >>");
  // The same word is written twice: first as single-byte character codes for the simple font, then
  // as two-byte glyph IDs for the Type0 font.
  builder.add_stream("", "BT /F1 24 Tf 72 700 Td (Planta) Tj /F2 24 Tf 0 -100 Td <" + codes + "> Tj ET");
  builder.add("<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /Encoding /WinAnsiEncoding "
              "/FontDescriptor 8 0 R >>");
  builder.add("<< /Type /Font /Subtype /Type0 /BaseFont /DejaVuSans /Encoding /Identity-H /DescendantFonts [7 0 R] "
              "/ToUnicode 10 0 R >>");
  // No CIDToGIDMap here, which counts as identity. The descriptor is object 8, the same one the
  // simple font names.
  builder.add("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /DejaVuSans /CIDSystemInfo << /Registry (Adobe) "
              "/Ordering (Identity) /Supplement 0 >> /FontDescriptor 8 0 R >>");
  builder.add("<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontFile2 9 0 R >>");
  const std::string_view program(reinterpret_cast<const char*>(program_.data()), program_.size());
  builder.add_stream("/Filter /FlateDecode", fixtures::flate_compress(program));
  builder.add_stream("", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                         "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                         "beginbfchar\n" + bfchar + "endbfchar endcmap end end");
  builder.set_trailer("/Root 1 0 R");

  const Page page = testing::read_document(builder.build()).pages.at(0);
  ASSERT_EQ(page.primitives.size(), 2u);
  // One program in the file, yet one resource for each font.
  ASSERT_EQ(page.resources.size(), 2u);
  for (const Primitive& primitive : page.primitives) {
    const Text& text = get_unboxed<Text>(primitive);
    EXPECT_EQ(text.text, "Planta");
    // Text and resource are matched by name, so the test doesn't depend on the order of the
    // resources.
    const auto resource = std::find_if(page.resources.begin(), page.resources.end(),
                                       [&](const Resource& r) { return r.name == text.font_uri; });
    ASSERT_NE(resource, page.resources.end()) << text.font_uri;
    const FreeTypeFace rebuilt(resource->data.vector());
    for (const char32_t c : shown) {
      EXPECT_EQ(rebuilt.glyph(c), original.glyph(c)) << text.font_uri << " " << std::uint32_t(c);
      // Equal glyph IDs alone would not show that the outlines survived, so the points are
      // compared too.
      EXPECT_EQ(rebuilt.outline(rebuilt.glyph(c)), original.outline(original.glyph(c))) << text.font_uri;
    }
  }
}

TEST_F(EmbeddedFont, DamagedTableDirectoriesNeverReadOutsideTheProgram) {
  // Flips in the table directory move offsets and lengths anywhere; the sanitizer build runs this too.
  std::mt19937 random(7);
  // Covers the 12-byte header and all table records, so flips can also hit the version and the
  // table count.
  const std::size_t directory = 12 + 16 * (std::size_t{program_[4]} << 8 | program_[5]);
  std::size_t rebuilt = 0;
  for (int variant = 0; variant < 200; ++variant) {
    Bytes damaged = program_;
    // The right side of an assignment is evaluated first since C++17, so the bit is drawn before
    // the position.
    for (int flip = 0; flip < 4; ++flip) damaged[random() % directory] ^= static_cast<std::uint8_t>(1u << (random() % 8));
    rebuilt += add_unicode_cmap(damaged, {{U'A', 36}}, "Font").has_value();
  }
  EXPECT_GT(rebuilt, 0u);  // flips in tags and checksums leave a usable program
}

// A minimal sfnt container holding the tables given, at the offsets the directory says.
Bytes sfnt(std::string_view version, const std::vector<std::pair<std::string, Bytes>>& tables) {
  // The version must be four characters, like the tags: the offsets below count on a 12-byte
  // header and 16-byte records.
  Bytes out(version.begin(), version.end());
  const auto put16 = [&](unsigned v) { out.push_back(std::uint8_t(v >> 8)), out.push_back(std::uint8_t(v)); };
  const auto put32 = [&](std::uint32_t v) { put16(v >> 16), put16(v & 0xFFFF); };
  put16(static_cast<unsigned>(tables.size()));
  // The three binary search fields of the header, left at zero.
  put16(0), put16(0), put16(0);
  // Table data begins right after the directory: at 28 for one table, at 60 for three.
  std::uint32_t offset = static_cast<std::uint32_t>(12 + 16 * tables.size());
  for (const auto& [tag, bytes] : tables) {
    out.insert(out.end(), tag.begin(), tag.end());
    // The checksum is left at zero. Tables follow one another without padding, so sizes 10, 4 and
    // 54 give the offsets 60, 70 and 74.
    put32(0), put32(offset), put32(static_cast<std::uint32_t>(bytes.size()));
    offset += static_cast<std::uint32_t>(bytes.size());
  }
  for (const auto& table : tables) out.insert(out.end(), table.second.begin(), table.second.end());
  return out;
}

// The groups of the only cmap subtable of a rebuilt program: (start, end, glyph).
std::vector<std::array<std::uint32_t, 3>> cmap_groups(const Bytes& program) {
  const std::size_t n = std::size_t{program[4]} << 8 | program[5];
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t record = 12 + 16 * i;
    if (tag_at(program, record) != "cmap") continue;
    // The cmap header and its one encoding record take 12 bytes, so the subtable starts at 12. Its
    // group count is then at 24 and the groups follow from 28, each of three 32-bit numbers.
    const std::size_t at = be32(program, record + 8);
    EXPECT_EQ(be32(program, at + 4), 0x0003000Au);  // platform 3, encoding 10
    EXPECT_EQ(be32(program, at + 12) >> 16, 12u);  // format 12
    std::vector<std::array<std::uint32_t, 3>> groups;
    for (std::uint32_t g = 0; g < be32(program, at + 24); ++g) {
      const std::size_t p = at + 28 + 12 * g;
      groups.push_back({be32(program, p), be32(program, p + 4), be32(program, p + 8)});
    }
    return groups;
  }
  // Reached when the directory has no cmap.
  return {};
}

// TrueType's quadratic outlines come out as cubic curves through the same points on the outline, in
// thousandths of the em.
TEST_F(EmbeddedFont, QuadraticOutlinesBecomeCubicsThroughTheSamePointsOnTheOutline) {
  FreeTypeProgram source(program_);
  ASSERT_TRUE(source.loaded() && source.select(FT_ENCODING_UNICODE));
  // Glyph 0 goes first, as the missing-glyph shape. From there on the position in this list is the
  // glyph's ID in the converted font.
  std::vector<FT_UInt> glyphs{0};
  for (const char32_t c : {U'o', U'S', U'@', U'g'}) glyphs.push_back(source.glyph(c));
  const auto cff = outlines_to_cff(source.face(), glyphs, "Quadratic");
  ASSERT_TRUE(cff);
  const auto wrapped = wrap_cff_program(*cff, {}, 0);
  ASSERT_TRUE(wrapped);
  const FreeTypeFace converted(wrapped->program);
  const FreeTypeFace original(program_);
  // In a font of 2048 units per em, for instance, a coordinate of 1024 becomes 500.
  const double scale = 1000.0 / source.face()->units_per_EM;
  for (std::size_t i = 1; i < glyphs.size(); ++i) {
    SCOPED_TRACE(i);
    const auto from = original.outline(glyphs[i]), to = converted.outline(static_cast<unsigned>(i));
    // An empty outline would make the loop below pass without comparing anything.
    ASSERT_FALSE(from.empty());
    std::size_t conic = 0;
    for (std::size_t k = 0; k < from.size(); ++k) {
      const auto& p = from[k];
      // A quadratic control point lies off the outline and has no counterpart among the cubic
      // ones, so it is just counted. The search runs from the original to the converted points and
      // not back, because two control points in a row imply a point on the curve that the original
      // doesn't list.
      if (p[2] != FT_CURVE_TAG_ON) {
        ++conic;
        continue;
      }
      const auto near = [&](const std::array<long, 3>& q) {
        // One unit of leeway in each direction, for rounding to whole thousandths.
        return q[2] == FT_CURVE_TAG_ON && std::abs(q[0] - p[0] * scale) <= 1 && std::abs(q[1] - p[1] * scale) <= 1;
      };
      EXPECT_TRUE(std::any_of(to.begin(), to.end(), near)) << p[0] << "," << p[1];
    }
    // Shows that the glyph had curves to convert in the first place.
    EXPECT_GT(conic, 0u);
    for (const auto& q : to) EXPECT_NE(q[2], FT_CURVE_TAG_CONIC);
  }
}

TEST(SfntCmap, GroupsOfConsecutiveCharactersAndGlyphs) {
  // Starts with the "true" version tag and a cmap of its own: the result must carry version 1.0
  // and the new cmap in place of the old one.
  const Bytes program = sfnt("true", {{"glyf", Bytes(10, 1)}, {"cmap", Bytes(4, 0)}, {"head", Bytes(54, 0)}});
  // Out of order and with A given twice. The first A counts, so sorting gives A-3, B-4, C-5 and
  // E-9: the first three run on in both character and glyph and form one group, while the gap at D
  // starts another.
  const auto rebuilt = add_unicode_cmap(program, {{U'E', 9}, {U'B', 4}, {U'A', 3}, {U'C', 5}, {U'A', 7}}, "Font");
  ASSERT_TRUE(rebuilt);
  EXPECT_EQ(be32(*rebuilt, 0), 0x00010000u);
  using G = std::array<std::uint32_t, 3>;
  EXPECT_EQ(cmap_groups(*rebuilt), (std::vector<G>{{0x41, 0x43, 3}, {0x45, 0x45, 9}}));
  // The subset left out OS/2, name and post, which font sanitizers require: the smallest ones stand in.
  std::vector<std::string> tags;
  for (std::size_t i = 0; i < 6; ++i) tags.push_back(tag_at(*rebuilt, 12 + 16 * i));
  EXPECT_EQ(tags, (std::vector<std::string>{"OS/2", "cmap", "glyf", "head", "name", "post"}));
}

TEST(SfntCmap, CffFlavouredProgramsKeepTheirTagAndDamagedOnesGiveNothing) {
  const std::vector<CodePair> pairs{{U'A', 1}};
  // The trailing space belongs to the tag, which has to fill four bytes.
  const auto otf = add_unicode_cmap(sfnt("OTTO", {{"CFF ", Bytes(8, 2)}}), pairs, "Font");
  ASSERT_TRUE(otf);
  EXPECT_EQ(tag_at(*otf, 0), "OTTO");

  Bytes past_end = sfnt("true", {{"glyf", Bytes(8, 0)}});
  past_end[12 + 12 + 3] = 9;  // length 9 from offset 28 runs one byte past the end
  Bytes wrapping = sfnt("true", {{"glyf", Bytes(8, 0)}});
  for (int k = 0; k < 4; ++k) wrapping[12 + 8 + k] = 0xFF;  // offset 0xFFFFFFFF + length 8 wraps in 32 bits
  Bytes short_directory = sfnt("true", {{"glyf", Bytes(8, 0)}});
  // The low byte of the table count: 40 records would need 652 bytes of header and directory, but
  // the program has 36.
  short_directory[5] = 40;
  // loca made to cover glyf too: the tables together are longer than the program.
  Bytes overlapping = sfnt("true", {{"glyf", Bytes(100, 0)}, {"loca", Bytes(4, 0)}});
  // The second record starts at 28, so these are the low bytes of loca's offset and length. From
  // 44, where glyf begins, 100 bytes still fit in the 148-byte program, so each table is in range
  // by itself; it is the sum of 200 that gives the overlap away.
  overlapping[12 + 16 + 11] = 44;
  overlapping[12 + 16 + 15] = 100;
  // The second entry, 11 zero bytes, is one byte short of an sfnt header.
  const std::vector<Bytes> bad{
      {0x01, 0x00, 0x04, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // a bare CFF program
      Bytes(11, 0), past_end, wrapping, short_directory, overlapping,
  };
  for (const Bytes& program : bad) EXPECT_FALSE(add_unicode_cmap(program, pairs, "Font"));
  // A sound program with no characters to map gives nothing either.
  EXPECT_FALSE(add_unicode_cmap(sfnt("true", {{"glyf", Bytes(8, 0)}}), {}, "Font"));
}

// Font descriptors 2 .. count + 1, whose /FontFile2 streams are all the first one's when share, else each
// its own holding "program" and the descriptor's place. The first one's holds "program 0" unless
// first_stream gives its compressed bytes.
testing::LoadedPdf descriptors_file(int count, bool share,
                                    const std::string& first_stream = fixtures::flate_compress("program 0")) {
  PdfFileBuilder builder;
  builder.add("<< /Type /Catalog >>");
  std::vector<int> descriptors;
  // Numbers are reserved before any stream is added, so the descriptors stay consecutive from 2 on
  // and the tests can compute them.
  for (int i = 0; i < count; ++i) descriptors.push_back(builder.reserve());
  const int shared = builder.add_stream("/Filter /FlateDecode", first_stream);
  for (int i = 0; i < count; ++i) {
    // The first descriptor uses the shared stream in both modes, which is how first_stream reaches
    // it even when share is false.
    const int stream = share || i == 0 ? shared : builder.add_stream("", "program " + std::to_string(i));
    builder.set(descriptors[i], "<< /FontFile2 " + pdf_ref(stream) + " >>");
  }
  builder.set_trailer("/Root 1 0 R");
  return testing::load_pdf(builder.build());
}

// A missing program gives a text that no stream holds, so a comparison fails with a readable
// message instead of dereferencing null.
std::string program_text(const std::shared_ptr<const FontProgram>& program) {
  return program ? std::string(program->bytes().begin(), program->bytes().end()) : "(none)";
}

TEST(FontProgramCache, DescriptorsSharingAStreamGetTheOneDecodedProgram) {
  const auto loaded = descriptors_file(3, true);
  FontProgramCache programs;
  std::vector<std::shared_ptr<const FontProgram>> decoded;
  // Descriptor 2 comes back at the end, to ask for the program again after other descriptors have
  // been through the cache.
  for (const std::uint32_t descriptor : {2u, 3u, 4u, 2u}) {
    decoded.push_back(programs.decoded(*loaded.file, *loaded.file->lookup({descriptor, 0}), "/FontFile2"));
    EXPECT_EQ(program_text(decoded.back()), "program 0") << descriptor;
    // The vector keeps each result alive, so no later program can land on a freed address and
    // equal pointers do mean the same object.
    EXPECT_EQ(decoded.back().get(), decoded.front().get()) << "descriptor " << descriptor << " decoded it again";
  }
  EXPECT_EQ(decoded.front()->hash(), fnv1a_32(decoded.front()->bytes()));
  // The descriptor has no such key, and the program already decoded under /FontFile2 must not be
  // returned for it.
  EXPECT_FALSE(programs.decoded(*loaded.file, *loaded.file->lookup({2, 0}), "/FontFile3"));
}

// A file of many distinct programs keeps only the last few decoded: an early one is decoded anew.
TEST(FontProgramCache, KeepsOnlyTheLatestPrograms) {
  const int count = 40;
  const auto loaded = descriptors_file(count, false);
  FontProgramCache programs;
  const auto decode = [&](std::uint32_t descriptor) {
    return programs.decoded(*loaded.file, *loaded.file->lookup({descriptor, 0}), "/FontFile2");
  };
  // Held until the end of the test: were it released, the new program could be placed at the same
  // address and the last check would fail by chance.
  const auto first = decode(2);
  for (std::uint32_t descriptor = 3; descriptor <= count + 1; ++descriptor) {
    // Descriptor 2 holds program 0, so descriptors 3 to 41 hold programs 1 to 39.
    EXPECT_EQ(program_text(decode(descriptor)), "program " + std::to_string(descriptor - 2));
  }
  const auto again = decode(2);
  EXPECT_EQ(program_text(again), "program 0");
  EXPECT_NE(again.get(), first.get());
}

TEST(FontProgramCache, KeepsNoProgramOfManyMegabytes) {
  const std::size_t size = 20u << 20;
  // Both descriptors share one stream, the case in which a small program is returned twice. The
  // stream decodes to 20,971,520 bytes, so here the second request must decode it again.
  const auto loaded = descriptors_file(2, true, fixtures::flate_compress_repeated("", "x", size));
  FontProgramCache programs;
  const auto first = programs.decoded(*loaded.file, *loaded.file->lookup({2, 0}), "/FontFile2");
  const auto second = programs.decoded(*loaded.file, *loaded.file->lookup({3, 0}), "/FontFile2");
  // Without this, two nulls would reach the size check below and be dereferenced.
  ASSERT_TRUE(first && second);
  EXPECT_EQ(second->bytes().size(), size);
  EXPECT_NE(first.get(), second.get());
}

}  // namespace
}  // namespace tavro::pdf_reader
