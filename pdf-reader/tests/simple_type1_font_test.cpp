#include <random>

#include <gtest/gtest.h>

#include "core/support/utf.hpp"
#include "core/svg/page_svg.hpp"
#include "free_type_face.hpp"
#include "pdf_test_support.hpp"
#include "tools/fixtures/type1_fonts.hpp"

namespace tavro::pdf_reader {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct ShownCase {
  const char* what;
  Bytes program;
  bool type1c;
  std::string codes;                // shown, one byte per code
  std::string encoding;             // the font's /Encoding
  std::string text;                 // what the codes show
  std::vector<std::string> glyphs;  // the glyph of the source program each character is drawn in
  long glyph_count;                 // of the rebuilt program
};

std::vector<ShownCase> shown_cases() {
  return {
      // a and b by the Differences, O and Aacute (a seac) by the program's own encoding.
      {"Type 1",
       fixtures::type1_program(fixtures::tiny_type1_parts()),
       false,
       "ab\xC1O",
       "<< /Differences [97 /A /B] >>",
       "ABÁO",
       {"A", "B", "Aacute", "O"},
       5},  // the shown ones and .notdef: acute is drawn into Aacute
      // x by the Differences; A and the square (uni25A0) by the program's encoding.
      {"Type1C",
       fixtures::tiny_type1c_program(),
       true,
       "xAZ",
       "<< /Differences [120 /B] >>",
       "BA■",
       {"B", "A", "uni25A0"},
       5},  // all of the bare CFF program's
  };
}

// The text shows through an OpenType font whose glyph for each character has the outline of the glyph
// the code names in the embedded program (both as FreeType reads them).
TEST(SimpleType1Font, TextShowsThroughTheGlyphsEachCodeNames) {
  for (const ShownCase& shown : shown_cases()) {
    SCOPED_TRACE(shown.what);
    const Page page = testing::read_document(
                          fixtures::simple_type1_font_pdf(shown.program, shown.type1c, shown.codes, shown.encoding))
                          .pages.at(0);
    ASSERT_EQ(page.resources.size(), 1u);
    const Resource& font = page.resources[0];
    EXPECT_EQ(font.mime, "font/otf");
    EXPECT_TRUE(font.name.starts_with("/Resources/Fonts/Planta-") && font.name.ends_with(".otf")) << font.name;
    ASSERT_EQ(page.primitives.size(), 1u);
    const Text& text = get_unboxed<Text>(page.primitives[0]);
    EXPECT_EQ(text.text, shown.text);
    EXPECT_EQ(text.font_uri, font.name);
    EXPECT_NE(page_to_svg(page, false).find("@font-face"), std::string::npos);
    EXPECT_TRUE(testing::font_sanitizes(font.data.vector(), font.name));

    const testing::FreeTypeFace source(shown.program), rebuilt(font.data.vector());
    ASSERT_TRUE(source.loaded());
    ASSERT_TRUE(rebuilt.loaded());
    EXPECT_EQ(rebuilt.glyph_count(), shown.glyph_count);
    const std::u32string characters = utf8_to_code_points(shown.text);
    ASSERT_EQ(characters.size(), shown.glyphs.size());
    for (std::size_t i = 0; i < characters.size(); ++i) {
      SCOPED_TRACE(shown.glyphs[i]);
      const unsigned glyph = rebuilt.glyph(characters[i]);
      ASSERT_NE(glyph, 0u);
      const auto outline = rebuilt.outline(glyph);
      EXPECT_FALSE(outline.empty());
      EXPECT_EQ(outline, source.outline(source.glyph_named(shown.glyphs[i])));
    }
  }
}

// With its own encoding swapping A and O, the program draws code 65 as O unless a base encoding named
// by the font says otherwise.
TEST(SimpleType1Font, ABaseEncodingStandsInForTheProgramsOwn) {
  fixtures::Type1Parts parts = fixtures::tiny_type1_parts();
  parts.encoding = "dup 65 /O put dup 79 /A put";
  const Bytes program = fixtures::type1_program(parts);
  const struct {
    const char* encoding;
    const char* codes;
    std::string text;
    std::vector<std::string> glyphs;
  } cases[] = {
      {"", "A", "O", {"O"}},
      {"/WinAnsiEncoding", "A", "A", {"A"}},
      {"<< /BaseEncoding /WinAnsiEncoding /Differences [66 /O] >>", "AB", "AO", {"A", "O"}},
      {"<< /Differences [66 /O] >>", "AB", "OO", {"O", "O"}},
  };
  const testing::FreeTypeFace source(program);
  for (const auto& shown : cases) {
    SCOPED_TRACE(shown.encoding);
    const Page page =
        testing::read_document(fixtures::simple_type1_font_pdf(program, false, shown.codes, shown.encoding))
            .pages.at(0);
    ASSERT_EQ(page.resources.size(), 1u);
    ASSERT_EQ(page.primitives.size(), 1u);
    const std::string& text = get_unboxed<Text>(page.primitives[0]).text;
    EXPECT_EQ(text, shown.text);
    const testing::FreeTypeFace rebuilt(page.resources[0].data.vector());
    const std::u32string characters = utf8_to_code_points(text);
    for (std::size_t i = 0; i < characters.size() && i < shown.glyphs.size(); ++i) {
      EXPECT_EQ(rebuilt.outline(rebuilt.glyph(characters[i])), source.outline(source.glyph_named(shown.glyphs[i])));
    }
  }
}

// Glyph names the encoding tables do not know read as a space: when two codes show a space in different
// glyphs, neither is drawn in its glyph (a wrong glyph for one of them would mislead), as before.
TEST(SimpleType1Font, ACharacterShownInTwoGlyphsIsDrawnInNeither) {
  fixtures::Type1Parts parts = fixtures::tiny_type1_parts();
  for (auto& glyph : parts.glyphs) {
    if (glyph.first == "B") glyph.first = "box";
    if (glyph.first == "O") glyph.first = "ring1";
  }
  const Bytes program = fixtures::type1_program(parts);
  const testing::FreeTypeFace source(program);
  for (const char* encoding : {"<< /Differences [97 /box] >>", "<< /Differences [97 /box /ring1] >>"}) {
    SCOPED_TRACE(encoding);
    const Page page =
        testing::read_document(fixtures::simple_type1_font_pdf(program, false, "abA", encoding)).pages.at(0);
    ASSERT_EQ(page.resources.size(), 1u);
    const testing::FreeTypeFace rebuilt(page.resources[0].data.vector());
    EXPECT_EQ(rebuilt.outline(rebuilt.glyph(U'A')), source.outline(source.glyph_named("A")));
    if (std::string_view(encoding).find("ring1") == std::string_view::npos) {
      EXPECT_EQ(rebuilt.outline(rebuilt.glyph(U' ')), source.outline(source.glyph_named("box")));
    } else {
      EXPECT_EQ(rebuilt.glyph(U' '), 0u);
    }
  }
}

fixtures::Type1Parts with_glyph(std::string name, std::string_view charstring) {
  fixtures::Type1Parts parts = fixtures::tiny_type1_parts();
  for (auto& glyph : parts.glyphs) {
    if (glyph.first == name) glyph.second = fixtures::type1_charstring(charstring);
  }
  return parts;
}

fixtures::Type1Parts with_subr(std::size_t index, std::string_view charstring) {
  fixtures::Type1Parts parts = fixtures::tiny_type1_parts();
  parts.subrs.at(index) = fixtures::type1_charstring(charstring);
  return parts;
}

Bytes cut(Bytes program, std::size_t size) {
  program.resize(std::min(size, program.size()));
  return program;
}

Bytes flipped(Bytes program, std::size_t at) {
  program.at(at) ^= 0x5A;
  return program;
}

// A glyph A that calls subroutine 6, each of depth subroutines from there calling the next calls times.
fixtures::Type1Parts fanned_out_calls(int depth, int calls) {
  fixtures::Type1Parts parts = fixtures::tiny_type1_parts();
  for (int level = 0; level < depth; ++level) {
    std::string body;
    for (int k = 0; k < calls; ++k) body += std::to_string(7 + level) + " callsubr ";
    parts.subrs.push_back(fixtures::type1_charstring(body + "return"));
  }
  parts.subrs.push_back(fixtures::type1_charstring("1 0 rmoveto return"));
  parts.subr_count = std::to_string(parts.subrs.size());
  parts.glyphs.at(1).second = fixtures::type1_charstring("50 600 hsbw 6 callsubr endchar");
  return parts;
}

const Page& shown_in(const Bytes& program, bool type1c, Page& page) {
  page = testing::read_document(fixtures::simple_type1_font_pdf(program, type1c, "ab", "<< /Differences [97 /A /B] >>"))
             .pages.at(0);
  return page;
}

// Damaged and hostile programs give no font: the text falls back to the system font, as before.
TEST(SimpleType1Font, DamagedProgramsGiveNoFont) {
  const Bytes type1 = fixtures::type1_program(fixtures::tiny_type1_parts());
  const std::size_t encrypted = std::string(type1.begin(), type1.end()).find("eexec") + 6;
  std::string deep_stack = "50 600 hsbw";
  for (int i = 0; i < 100; ++i) deep_stack += " 1";
  const Bytes type1c = fixtures::tiny_type1c_program();
  const struct {
    const char* what;
    Bytes program;
    bool type1c;
  } cases[] = {
      {"eexec part garbled", flipped(type1, encrypted + 30), false},
      {"cut inside the eexec part", cut(type1, encrypted + 300), false},
      {"no eexec part", cut(type1, encrypted), false},
      {"subroutine calling itself", fixtures::type1_program(with_subr(4, "4 callsubr return")), false},
      {"subroutine past the Subrs", fixtures::type1_program(with_glyph("A", "50 600 hsbw 9 callsubr endchar")), false},
      // A million calls that draw nothing: FreeType would take seconds, a hundred calls a level hours.
      {"ten calls of the next subroutine, six deep", fixtures::type1_program(fanned_out_calls(6, 10)), false},
      {"operand stack overflow", fixtures::type1_program(with_glyph("A", deep_stack + " endchar")), false},
      {"division by zero", fixtures::type1_program(with_glyph("A", "50 600 hsbw 1 0 div 0 rlineto endchar")), false},
      {"seac of a missing accent", fixtures::type1_program(with_glyph("Aacute", "50 600 hsbw 100 150 200 65 250 seac")),
       false},
      {"CFF cut in its charstrings", cut(type1c, type1c.size() - 20), true},
      {"CFF header only", cut(type1c, 4), true},
      {"a Type 1 program as Type1C", type1, true},
      {"a CFF program as Type 1", type1c, false},
  };
  for (const auto& damaged : cases) {
    SCOPED_TRACE(damaged.what);
    Page page;
    shown_in(damaged.program, damaged.type1c, page);
    EXPECT_TRUE(page.resources.empty());
    ASSERT_EQ(page.primitives.size(), 1u);
    EXPECT_EQ(get_unboxed<Text>(page.primitives[0]).font_uri, "");
    EXPECT_EQ(get_unboxed<Text>(page.primitives[0]).text, "AB");
  }
}

// Counts past the entries given and a charstring that runs out before endchar are read as far as they go;
// hint replacement is no hostile fan-out.
TEST(SimpleType1Font, ProgramsFreeTypeReadsWithoutFaultGiveAFont) {
  fixtures::Type1Parts many_subrs = fixtures::tiny_type1_parts(), many_glyphs = many_subrs;
  many_subrs.subr_count = "2000000000";
  many_glyphs.glyph_count = "2000000000";
  const Bytes programs[] = {
      fixtures::type1_program(many_subrs),
      fixtures::type1_program(many_glyphs),
      fixtures::type1_program(with_glyph("A", "50 600 hsbw 500 0 rlineto -250 700 rlineto")),
      // Hints replaced twice inside a subroutine, as subset fonts have them: not a fan-out of calls.
      fixtures::type1_program(with_subr(4,
                                        "200 150 rmoveto 5 1 3 callothersubr pop callsubr 50 150 rlineto "
                                        "5 1 3 callothersubr pop callsubr 50 -150 rlineto closepath return")),
  };
  for (const Bytes& program : programs) {
    Page page;
    shown_in(program, false, page);
    ASSERT_EQ(page.resources.size(), 1u);
    EXPECT_TRUE(testing::font_sanitizes(page.resources[0].data.vector(), page.resources[0].name));
    const testing::FreeTypeFace rebuilt(page.resources[0].data.vector());
    EXPECT_FALSE(rebuilt.outline(rebuilt.glyph(U'A')).empty());
  }
}

// Whatever FreeType still draws of charstrings with bytes flipped (before their encryption) is rebuilt
// into a font the sanitizer passes, or gives none.
TEST(SimpleType1Font, FlippedCharstringBytesGiveAFontThatSanitizesOrNone) {
  std::mt19937 random(11);
  std::size_t fonts = 0;
  for (int variant = 0; variant < 60; ++variant) {
    fixtures::Type1Parts parts = fixtures::tiny_type1_parts();
    for (int flip = 0; flip < 2; ++flip) {
      const std::size_t pick = random() % (parts.subrs.size() + parts.glyphs.size());
      std::string& charstring =
          pick < parts.subrs.size() ? parts.subrs[pick] : parts.glyphs[pick - parts.subrs.size()].second;
      charstring[random() % charstring.size()] ^= static_cast<char>(1u << (random() % 8));
    }
    Page page;
    shown_in(fixtures::type1_program(parts), false, page);
    if (page.resources.empty()) continue;
    EXPECT_TRUE(testing::font_sanitizes(page.resources[0].data.vector(), page.resources[0].name)) << variant;
    ++fonts;
  }
  EXPECT_GT(fonts, 0u);
}

}  // namespace
}  // namespace tavro::pdf_reader
