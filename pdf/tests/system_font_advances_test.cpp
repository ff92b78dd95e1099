#include <fstream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

#include "core/svg/font_advances.hpp"
#include "core/support/utf.hpp"
#include "pdf/system_font_advances.hpp"
#include "tools/fixtures/ci_requirement.hpp"

namespace tavro::pdf {
namespace {

constexpr const char* kFonts = "/usr/share/fonts/truetype/dejavu/";
constexpr const char* kSample = "Planta 1:50 ação";

std::vector<std::optional<double>> advances_in(const std::string& file) {
  std::ifstream in(kFonts + file, std::ios::binary);
  const std::vector<std::uint8_t> program{std::istreambuf_iterator<char>(in), {}};
  const auto font = svg::FontAdvances::load(program);
  std::vector<std::optional<double>> advances;
  for (const char32_t c : utf8_to_code_points(kSample)) advances.push_back(font ? font->advance(std::nullopt, c) : std::nullopt);
  return advances;
}

// The family lists the page SVG writes, each with the file librsvg and Chromium draw it from on a system
// with only the DejaVu fonts: an absent family gives way to the next of the list, or to the generic
// family its words ask for; fontconfig's aliases stand the DejaVu fonts in for the usual families; and words of weight
// or slant in a name pick the bold or italic face, as the page SVG asks for it.
TEST(SystemFontAdvances, FamiliesTakeTheAdvancesOfTheFontThePageSvgIsDrawnIn) {
  if (advances_in("DejaVuSans.ttf")[0] == std::nullopt) SKIP_OR_FAIL_UNDER_CI("DejaVu Sans is not installed");
  const std::pair<const char*, const char*> cases[] = {
      {"sans-serif", "DejaVuSans.ttf"},
      {"serif", "DejaVuSerif.ttf"},
      {"monospace", "DejaVuSansMono.ttf"},
      {"Arial, sans-serif", "DejaVuSans.ttf"},
      {"'Família Inventada', serif", "DejaVuSerif.ttf"},
      {"\"Sem Tal Fonte\" , monospace", "DejaVuSansMono.ttf"},
      {"Família Inventada", "DejaVuSans.ttf"},
      {"Helvetica", "DejaVuSans.ttf"},
      {"Times New Roman", "DejaVuSerif.ttf"},
      {"Courier New", "DejaVuSansMono.ttf"},
      {"DejaVu Serif, sans-serif", "DejaVuSerif.ttf"},
      {"Arial Bold", "DejaVuSans-Bold.ttf"},
      {"Helvetica-BoldOblique", "DejaVuSans-BoldOblique.ttf"},
      {"Times New Roman Bold Italic", "DejaVuSerif-BoldItalic.ttf"},
      {"DejaVu Sans Bold", "DejaVuSans-Bold.ttf"},
      {"Courier 10 Pitch", "DejaVuSansMono.ttf"},
  };
  SystemFontAdvances system;
  for (const auto& [family, file] : cases) {
    SCOPED_TRACE(family);
    EXPECT_EQ(system.advances(family, kSample), advances_in(file));
  }
}

// A character the font lacks has no advance; the others keep theirs.
TEST(SystemFontAdvances, CharactersTheFontLacksHaveNone) {
  if (advances_in("DejaVuSans.ttf")[0] == std::nullopt) SKIP_OR_FAIL_UNDER_CI("DejaVu Sans is not installed");
  SystemFontAdvances system;
  const auto advances = system.advances("sans-serif", "A\u6f22B");
  ASSERT_EQ(advances.size(), 3u);
  EXPECT_TRUE(advances[0] && advances[2]);
  EXPECT_FALSE(advances[1]);
}

// A family dropped from a cache that keeps one is read again, with its own advances, not those of the
// family that pushed it out.
TEST(SystemFontAdvances, ADroppedFamilyIsReadAgain) {
  if (advances_in("DejaVuSans.ttf")[0] == std::nullopt) SKIP_OR_FAIL_UNDER_CI("DejaVu Sans is not installed");
  SystemFontAdvances system(1);
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(system.advances("serif", kSample), advances_in("DejaVuSerif.ttf"));
    EXPECT_EQ(system.advances("monospace", kSample), advances_in("DejaVuSansMono.ttf"));
  }
}

// Exports on several threads share the process's cache: each gets what it would alone.
TEST(SystemFontAdvances, ThreadsSharingTheProcessCacheGetTheirFamilysAdvances) {
  if (advances_in("DejaVuSans.ttf")[0] == std::nullopt) SKIP_OR_FAIL_UNDER_CI("DejaVu Sans is not installed");
  const std::pair<const char*, const char*> cases[] = {
      {"sans-serif", "DejaVuSans.ttf"}, {"serif", "DejaVuSerif.ttf"}, {"monospace", "DejaVuSansMono.ttf"}};
  std::vector<std::vector<std::optional<double>>> expected;
  for (const auto& [family, file] : cases) expected.push_back(advances_in(file));
  std::vector<int> mismatches(6, 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < mismatches.size(); ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 50; ++round) {
        const std::size_t k = (t + round) % std::size(cases);
        if (SystemFontAdvances::shared().advances(cases[k].first, kSample) != expected[k]) ++mismatches[t];
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches, std::vector<int>(mismatches.size(), 0));
}

}  // namespace
}  // namespace tavro::pdf
