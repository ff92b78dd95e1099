#include "pdf-reader/embedded_font/embed_simple_type1.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include <ft2build.h>
#include FT_FONT_FORMATS_H

#include "core/support/fnv1a.hpp"
#include "pdf-reader/embedded_font/cff_sfnt.hpp"
#include "pdf-reader/embedded_font/embed_font_program.hpp"
#include "pdf-reader/embedded_font/free_type_program.hpp"
#include "pdf-reader/embedded_font/outline_cff.hpp"
#include "pdf-reader/embedded_font/sfnt_cmap.hpp"
#include "pdf-reader/embedded_font/type1_drawing_work.hpp"
#include "pdf-reader/fonts/encoding_differences.hpp"
#include "pdf-reader/object_helpers.hpp"

namespace tavro::pdf_reader {
namespace {

// The program's own encoding: its custom one, else the standard or expert one it declares.
bool select_builtin_encoding(FreeTypeProgram& face) {
  return face.select(FT_ENCODING_ADOBE_CUSTOM) || face.select(FT_ENCODING_ADOBE_STANDARD) ||
         face.select(FT_ENCODING_ADOBE_EXPERT);
}

// The glyph each code that shows a character names, by the encoding's Differences, else by the character
// the font's base encoding gives it (FreeType maps characters through the glyph names), else by the
// program's encoding; 0 for none.
std::array<std::uint16_t, 256> code_glyphs(const PdfFile& file, const PdfObject& font_dict, const PdfFont& font,
                                           FreeTypeProgram& face) {
  std::array<std::uint16_t, 256> glyphs{};
  const auto differences = encoding_differences(file, font_dict);
  const bool by_character = names_base_encoding(file, font_dict) || !select_builtin_encoding(face);
  if (by_character && !face.select(FT_ENCODING_UNICODE)) return glyphs;
  for (std::uint32_t code = 0; code < 256; ++code) {
    const char32_t character = code_character(font, code);
    if (character == 0) continue;
    if (!differences[code].empty()) {
      glyphs[code] = face.glyph_named(differences[code]);
    } else {
      glyphs[code] = face.glyph(by_character ? character : code);
    }
  }
  return glyphs;
}

// Codes whose character other codes show in another glyph get none, as a character has one glyph in the
// rebuilt map (glyph names the encoding tables do not know all read as a space).
void drop_shared_characters(const PdfFont& font, std::array<std::uint16_t, 256>& glyphs) {
  std::unordered_map<char32_t, std::uint16_t> glyph_of;
  std::unordered_set<char32_t> shared;
  for (std::uint32_t code = 0; code < 256; ++code) {
    if (glyphs[code] == 0) continue;
    const char32_t character = code_character(font, code);
    const auto [at, added] = glyph_of.emplace(character, glyphs[code]);
    if (!added && at->second != glyphs[code]) shared.insert(character);
  }
  for (std::uint32_t code = 0; code < 256; ++code) {
    if (shared.contains(code_character(font, code))) glyphs[code] = 0;
  }
}

// The glyphs the codes show, .notdef first, for a program of only those; each code then gives its glyph's
// place among them.
std::vector<FT_UInt> keep_shown_glyphs(std::array<std::uint16_t, 256>& glyphs) {
  std::vector<FT_UInt> kept{0};
  std::unordered_map<std::uint16_t, std::uint16_t> place;
  for (std::uint16_t& glyph : glyphs) {
    if (glyph == 0) continue;
    const auto [at, added] = place.emplace(glyph, static_cast<std::uint16_t>(kept.size()));
    if (added) kept.push_back(glyph);
    glyph = at->second;
  }
  return kept;
}

}  // namespace

std::optional<Type1Program> simple_type1_program(const PdfFile& file, FontProgramCache& programs,
                                                 const PdfObject& font_dict) {
  const auto descriptor = lookup_dict(file, font_dict, "/FontDescriptor");
  if (!descriptor) return std::nullopt;
  if (auto program = programs.decoded(file, *descriptor, "/FontFile"); program && !program->bytes().empty()) {
    return Type1Program{std::move(program), "Type 1"};
  }
  auto program = type1c_program_stream(file, programs, *descriptor);
  if (!program || program->bytes().empty()) return std::nullopt;
  return Type1Program{std::move(program), "CFF"};
}

std::optional<Resource> embed_simple_type1(const PdfFile& file, const PdfObject& font_dict, const PdfFont& font,
                                           const Type1Program& program) {
  FreeTypeProgram face(program.decoded->bytes());
  if (!face.loaded() || FT_Get_Font_Format(face.face()) != program.format) return std::nullopt;

  auto glyphs = code_glyphs(file, font_dict, font, face);
  drop_shared_characters(font, glyphs);
  if (std::all_of(glyphs.begin(), glyphs.end(), [](std::uint16_t glyph) { return glyph == 0; })) return std::nullopt;
  const std::string name = font_resource_family(font_dict);
  std::optional<std::vector<std::uint8_t>> converted;
  if (program.format == "Type 1") {
    if (!type1_drawing_work_bounded(face.face())) return std::nullopt;
    const std::vector<FT_UInt> kept = keep_shown_glyphs(glyphs);
    converted = outlines_to_cff(face.face(), kept, name);
    if (!converted) return std::nullopt;
  }

  std::vector<CodePair> pairs;
  std::unordered_map<std::uint32_t, double> widths;  // by glyph
  for (std::uint32_t code = 0; code < 256; ++code) {
    if (glyphs[code] == 0) continue;
    pairs.push_back({code_character(font, code), glyphs[code]});
    if (const auto width = font.widths.find(code); width != font.widths.end()) widths[glyphs[code]] = width->second;
  }
  const auto wrapped = wrap_cff_program(converted ? *converted : program.decoded->bytes(), widths, font.default_width);
  if (!wrapped) return std::nullopt;
  auto rebuilt = add_unicode_cmap(wrapped->program, std::move(pairs), name);
  if (!rebuilt) return std::nullopt;
  const std::uint32_t hash = fnv1a_32(*rebuilt);
  return font_resource(name, hash, std::move(*rebuilt), "otf", "font/otf");
}

}  // namespace tavro::pdf_reader
