#include "pdf-reader/embedded_font/fitted_substitute.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include <ft2build.h>
#include FT_ADVANCES_H

#include "core/support/fnv1a.hpp"
#include "core/support/generic_font_family.hpp"
#include "core/support/lower_case.hpp"
#include "core/support/system_font_file.hpp"
#include "pdf-reader/embedded_font/cff_sfnt.hpp"
#include "pdf-reader/embedded_font/embed_font_program.hpp"
#include "pdf-reader/embedded_font/free_type_program.hpp"
#include "pdf-reader/embedded_font/outline_cff.hpp"
#include "pdf-reader/fonts/pdf_font.hpp"
#include "pdf-reader/embedded_font/sfnt_cmap.hpp"
#include "pdf-reader/object_helpers.hpp"

namespace tavro::pdf_reader {
namespace {

constexpr std::uint32_t kItalicFlag = 1u << 6;
constexpr std::uint32_t kForceBoldFlag = 1u << 18;
// The descriptor's weight from which a font is bold.
constexpr double kBoldWeight = 600;

// The standard fonts and the names writers give them: readers draw these in faces of the standard
// widths, not stretched.
constexpr std::string_view kStandardFamilies[] = {
    "helvetica",       "arial",           "arialmt",          "times",  "timesroman", "timesnewroman",
    "timesnewromanps", "timesnewromanpsmt", "courier",        "couriernew", "couriernewpsmt", "symbol",
    "zapfdingbats"};

bool names_standard_font(const PdfObject& font_dict) {
  const std::string name = font_resource_family(font_dict);
  const std::string family = ascii_lower(std::string_view(name).substr(0, name.find('-')));
  return std::find(std::begin(kStandardFamilies), std::end(kStandardFamilies), family) != std::end(kStandardFamilies);
}

// Whether the descriptor holds a program of its own, even one that could not be used.
bool embeds_program(const PdfFile& file, const PdfObject& font_dict) {
  const auto descriptor = lookup_dict(file, font_dict, "/FontDescriptor");
  return descriptor && (descriptor->get("/FontFile") || descriptor->get("/FontFile2") || descriptor->get("/FontFile3"));
}

double descriptor_number(const std::optional<PdfObject>& descriptor, std::string_view key) {
  const auto value = descriptor ? descriptor->get(key) : std::nullopt;
  const auto number = value ? value->number() : std::nullopt;
  return number && std::isfinite(*number) ? *number : 0;
}

// The glyphs the fitted font is made of, .notdef first, each with the width it is stretched to, and the
// character each code shows paired with its glyph's place among them.
struct FittedGlyphs {
  std::vector<FT_UInt> glyphs{0};
  std::vector<double> advances;
  std::vector<CodePair> pairs;
};

// A character shown by several codes, or a glyph showing several characters, takes the width of the
// first code that shows it; a glyph of no width keeps its own shape.
FittedGlyphs fitted_glyphs(const PdfFont& font, FreeTypeProgram& face) {
  FittedGlyphs fitted;
  FT_Fixed notdef = 0;
  FT_Get_Advance(face.face(), 0, FT_LOAD_NO_SCALE, &notdef);
  fitted.advances.push_back(static_cast<double>(notdef) * 1000 / face.face()->units_per_EM);
  std::unordered_map<FT_UInt, std::uint16_t> place;
  std::unordered_set<char32_t> paired;
  for (std::uint32_t code = 0; code < 256; ++code) {
    const char32_t character = code_character(font, code);
    const auto width = font.widths.find(code);
    const double wanted = width != font.widths.end() ? width->second : font.default_width;
    if (character == 0 || !(wanted >= 0) || paired.contains(character)) continue;
    // A control character shows as the blank it draws.
    const FT_UInt glyph = face.glyph(character) != 0 || character >= 0x20 ? face.glyph(character) : face.glyph(' ');
    if (glyph == 0) continue;
    const auto [at, added] = place.emplace(glyph, static_cast<std::uint16_t>(fitted.glyphs.size()));
    if (added) {
      fitted.glyphs.push_back(glyph);
      fitted.advances.push_back(wanted);
    }
    fitted.pairs.push_back({character, at->second});
    paired.insert(character);
  }
  return fitted;
}

// The style a font descriptor asks of a font the file does not embed, from its flags, weight and angle
// and the words of its base font name.
struct DescriptorStyle {
  bool bold = false, italic = false;
};

DescriptorStyle descriptor_style(const PdfFile& file, const PdfObject& font_dict) {
  const auto descriptor = lookup_dict(file, font_dict, "/FontDescriptor");
  const std::uint32_t flags = descriptor_flags(file, font_dict);
  const FontFamilyTraits named = font_family_traits(font_resource_family(font_dict));
  return {.bold = named.bold || (flags & kForceBoldFlag) != 0 || descriptor_number(descriptor, "/FontWeight") >= kBoldWeight,
          .italic = named.italic || (flags & kItalicFlag) != 0 || descriptor_number(descriptor, "/ItalicAngle") != 0};
}

}  // namespace

std::uint32_t descriptor_flags(const PdfFile& file, const PdfObject& font_dict) {
  const double flags = descriptor_number(lookup_dict(file, font_dict, "/FontDescriptor"), "/Flags");
  return flags > 0 && flags <= 4294967295.0 ? static_cast<std::uint32_t>(flags) : 0;
}

std::shared_ptr<const std::vector<std::uint8_t>> SubstituteFonts::file_bytes(const std::string& path) {
  auto& bytes = files_[path];
  if (!bytes) bytes = std::make_shared<const std::vector<std::uint8_t>>(read_font_file(path));
  return bytes;
}

std::optional<Resource> SubstituteFonts::fitted(const PdfFile& file, const PdfObject& font_dict, const PdfFont& font) {
  if (font.widths.empty() || fitted_ >= kMostFitted || names_standard_font(font_dict) || embeds_program(file, font_dict))
    return std::nullopt;
  const DescriptorStyle style = descriptor_style(file, font_dict);
  // The first face of a file is the only one read.
  const auto system = match_system_font(font.family, style.bold, style.italic);
  if (!system || system->index != 0) return std::nullopt;
  const auto bytes = file_bytes(system->path);
  FreeTypeProgram face(*bytes);
  if (!face.loaded() || face.face()->units_per_EM == 0 || !face.select(FT_ENCODING_UNICODE)) return std::nullopt;
  const FittedGlyphs fitted = fitted_glyphs(font, face);
  if (fitted.pairs.empty()) return std::nullopt;
  ++fitted_;
  const std::string name = font_resource_family(font_dict);
  const auto cff = outlines_to_cff(face.face(), fitted.glyphs, name, fitted.advances);
  if (!cff) return std::nullopt;
  std::unordered_map<std::uint32_t, double> widths;  // by glyph
  for (std::size_t i = 0; i < fitted.advances.size(); ++i) widths[static_cast<std::uint32_t>(i)] = fitted.advances[i];
  const auto wrapped = wrap_cff_program(*cff, widths, 0);
  if (!wrapped) return std::nullopt;
  auto rebuilt = add_unicode_cmap(wrapped->program, fitted.pairs, name);
  if (!rebuilt) return std::nullopt;
  const std::uint32_t hash = fnv1a_32(*rebuilt);
  return font_resource(name, hash, std::move(*rebuilt), "otf", "font/otf");
}

}  // namespace tavro::pdf_reader
