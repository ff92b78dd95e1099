/*
 * Turns a PDF font dictionary into the family, text mapping, widths and font program that showing
 * text needs. Type0 fonts take their widths and program from the first descendant font, while
 * other fonts use their own dictionary and, without a ToUnicode map, a 256-entry encoding. Widths
 * are read before a program is embedded or a substitute fitted, because those steps are handed the
 * partly filled font. FontLoads keeps the results by object reference, so repeated use of one font
 * object shares a single load.
 */
#include "pdf-reader/fonts/pdf_font.hpp"

#include <algorithm>
#include <cmath>

#include "core/support/utf.hpp"
#include "pdf-reader/embedded_font/embed_font_program.hpp"
#include "pdf-reader/embedded_font/embed_simple_truetype.hpp"
#include "pdf-reader/embedded_font/embed_simple_type1.hpp"
#include "pdf-reader/embedded_font/fitted_substitute.hpp"
#include "pdf-reader/fonts/encoding_differences.hpp"
#include "pdf-reader/fonts/font_family.hpp"
#include "pdf-reader/fonts/glyph_names.hpp"
#include "pdf-reader/fonts/type1_encoding.hpp"
#include "pdf-reader/object_helpers.hpp"

namespace tavro::pdf_reader {
namespace {

// A CMap is a few kilobytes, a large CJK one under a megabyte; more is not a ToUnicode map.
constexpr std::size_t kMaxToUnicodeBytes = 16u << 20;
// Type 1 programs are tens of kilobytes; their encoding is read only from programs below this.
constexpr std::size_t kMaxType1ProgramBytes = 4u << 20;
// One W group gives at most this many CIDs a width.
constexpr std::uint64_t kMaxWidthRange = 65536;

// An absent or non-name value gives an empty string, so the comparisons with a subtype simply fail
// and a missing /BaseFont falls to the default family.
std::string name_text(const PdfObject& dict, std::string_view key) {
  const auto value = dict.get(key);
  const auto name = value ? value->name() : std::nullopt;
  return name ? sanitize_utf8(std::string_view(*name).substr(1)) : std::string();
}

// A number operand clamped to 0 .. 2^32 - 1 and truncated.
std::uint64_t code_value(double number) {
  // Written as a negated comparison so that NaN also gives 0. For example, -3 gives 0 and 65.9
  // gives 65.
  if (!(number > 0)) return 0;
  return static_cast<std::uint64_t>(std::min(std::trunc(number), 4294967295.0));
}

void set_width(PdfFont& font, std::uint64_t code, double width) {
  // Codes past the largest character code are dropped here, before the narrowing to 32 bits.
  if (code <= kMaxCharacterCode) font.widths[static_cast<std::uint32_t>(code)] = width;
}

// Any missing, non-stream or undecodable entry gives nothing, and a simple font then gets an
// encoding built for it instead.
std::optional<CodeTextMap> read_to_unicode(const PdfFile& file, const PdfObject& font_dict) {
  const auto entry = font_dict.get("/ToUnicode");
  if (!entry) return std::nullopt;
  const auto stream = file.resolve(*entry);
  if (!stream || stream->kind() != ObjectKind::Stream) return std::nullopt;
  const auto bytes = file.decoded_stream(*stream, kMaxToUnicodeBytes);
  if (!bytes) return std::nullopt;
  return parse_to_unicode(*bytes);
}

// The encoding of an embedded Type 1 or Type1C program, which applies when the font dictionary names no
// base encoding (TeX fonts show ligatures and quotes through it).
std::optional<std::array<char32_t, 256>> builtin_encoding(const PdfFile& file, const PdfObject& font_dict,
                                                          const Type1Program* program) {
  if (!program || names_base_encoding(file, font_dict)) return std::nullopt;
  if (program->format == "CFF") return cff_builtin_encoding(program->decoded->bytes());
  // The size limit applies to Type 1 programs only, as the CFF case has already returned.
  if (program->decoded->bytes().size() > kMaxType1ProgramBytes) return std::nullopt;
  return type1_builtin_encoding(program->decoded->bytes());
}

// program: the font's embedded Type 1 or Type1C program, if any.
std::array<char32_t, 256> simple_encoding(const PdfFile& file, const PdfObject& font_dict,
                                          const Type1Program* program) {
  // The layers go from general to specific: the program's built-in encoding, or Windows-1252 where
  // there is none, and then the Differences, which override single codes.
  std::array<char32_t, 256> table = builtin_encoding(file, font_dict, program).value_or(windows_1252_table());
  const auto differences = encoding_differences(file, font_dict);
  for (std::size_t code = 0; code < 256; ++code) {
    if (!differences[code].empty()) table[code] = glyph_name_to_char(differences[code]);
  }
  return table;
}

void read_simple_widths(const PdfFile& file, const PdfObject& font_dict, PdfFont& font) {
  const auto first = font_dict.get("/FirstChar");
  const std::uint64_t first_char = first && first->is_number() ? code_value(*first->number()) : 0;
  if (const auto widths = lookup_array(file, font_dict, "/Widths")) {
    // An entry's position fixes its code even when an earlier entry is not a number: with
    // /FirstChar 32, the third width belongs to code 34. The sum is 64-bit, so a huge first code
    // ends the loop rather than wrapping round to low codes.
    for (std::size_t i = 0; i < widths->size() && first_char + i <= kMaxCharacterCode; ++i) {
      if (const auto w = (*widths)[i].number()) set_width(font, first_char + i, *w);
    }
  }
  font.default_width = 0;
  if (const auto descriptor = lookup_dict(file, font_dict, "/FontDescriptor")) {
    const auto missing = descriptor->get("/MissingWidth");
    if (missing && missing->is_number()) font.default_width = *missing->number();
  }
}

// Walks both forms of a /W group. [1 [500 600] 10 20 700] gives CID 1 width 500, CID 2 width 600,
// and CIDs 10 to 20 width 700. Where groups overlap, the later one wins.
void read_cid_widths(const PdfFile& file, const PdfObject& cid_font, PdfFont& font) {
  const auto w = lookup_array(file, cid_font, "/W");
  if (!w) return;
  std::size_t i = 0;
  while (i < w->size()) {
    if (!(*w)[i].is_number()) {
      // A stray item that cannot begin a group is skipped alone, so reading can pick up again at
      // the next number.
      ++i;
      continue;
    }
    const std::uint64_t c = code_value(*(*w)[i].number());
    if (i + 1 >= w->size()) break;
    const auto second = file.resolve((*w)[i + 1]);
    if (second && second->kind() == ObjectKind::Array) {
      const auto items = second->elements();
      for (std::size_t j = 0; j < items.size() && c + j <= kMaxCharacterCode; ++j) {
        if (const auto width = items[j].number()) set_width(font, c + j, *width);
      }
      i += 2;
      continue;
    }
    if (second && second->is_number() && i + 2 < w->size() && (*w)[i + 2].is_number()) {
      const std::uint64_t last = code_value(*second->number());
      const double width = *(*w)[i + 2].number();
      if (last >= c) {
        // The end is capped because last can be as large as 4294967295, and each CID in the range
        // adds a map entry. A range from 0 to that value stops at CID 65535 at the latest.
        const std::uint64_t end = std::min({last, c + kMaxWidthRange - 1, std::uint64_t{kMaxCharacterCode}});
        for (std::uint64_t cid = c; cid <= end; ++cid) set_width(font, cid, width);
      }
    }
    // A range is stepped over whole even when it was reversed or malformed and set no width.
    i += 3;
  }
}

void load_type0(const PdfFile& file, FontProgramCache& programs, const PdfObject& font_dict, LoadedFont& loaded) {
  PdfFont& font = loaded.font;
  // Set before the early returns, so a Type0 font with no usable descendant still has the default
  // width and two-byte codes.
  font.default_width = 1000;
  font.two_byte = true;
  const auto descendants = lookup_array(file, font_dict, "/DescendantFonts");
  if (!descendants || descendants->empty()) return;
  const auto cid_font = lookup_dict(file, descendants->front());
  if (!cid_font) return;
  if (const auto dw = cid_font->get("/DW"); dw && dw->is_number()) font.default_width = *dw->number();
  read_cid_widths(file, *cid_font, font);
  // The widths and default width must be in place by now, as font is passed on to the embedding.
  loaded.program = embed_font_program(file, programs, font_dict, *cid_font, font);
  if (loaded.program) font.font_uri = loaded.program->name;
}

}  // namespace

LoadedFont load_pdf_font(const PdfFile& file, FontProgramCache& programs, SubstituteFonts& substitutes,
                         const PdfObject& font_dict) {
  LoadedFont loaded;
  PdfFont& font = loaded.font;
  font.family = map_font_family(name_text(font_dict, "/BaseFont"), descriptor_flags(file, font_dict));
  font.to_unicode = read_to_unicode(file, font_dict);
  if (name_text(font_dict, "/Subtype") == "Type0") {
    load_type0(file, programs, font_dict, loaded);
  } else {
    const std::string subtype = name_text(font_dict, "/Subtype");
    const bool type1 = subtype == "Type1" || subtype == "MMType1";
    // Fetched ahead of the encoding because the same program serves twice: for its built-in
    // encoding here and for embedding below.
    const auto program = type1 ? simple_type1_program(file, programs, font_dict) : std::nullopt;
    if (!font.to_unicode) font.encoding = simple_encoding(file, font_dict, program ? &*program : nullptr);
    read_simple_widths(file, font_dict, font);
    if (subtype == "TrueType") loaded.program = embed_simple_truetype(file, programs, font_dict, font);
    if (program) loaded.program = embed_simple_type1(file, font_dict, font, *program);
    // Reached when embedding gave nothing, whether the program was absent or could not be used.
    // Other subtypes, such as Type3, get no substitute.
    if (!loaded.program && (type1 || subtype == "TrueType")) loaded.program = substitutes.fitted(file, font_dict, font);
    if (loaded.program) font.font_uri = loaded.program->name;
  }
  return loaded;
}

std::shared_ptr<const LoadedFont> FontLoads::get(const PdfFile& file, ObjectRef ref) {
  auto found = loaded_.find(ref);
  if (found == loaded_.end()) {
    const auto dict = file.lookup(ref);
    std::shared_ptr<const LoadedFont> font;
    if (dict && dict->kind() == ObjectKind::Dictionary) font = load(file, *dict);
    // A null result is stored too, so a reference that is not a dictionary is looked up only once.
    found = loaded_.emplace(ref, std::move(font)).first;
  }
  return found->second;
}

// The result is not stored in loaded_, but the load still goes through the shared program cache
// and substitutes.
std::shared_ptr<const LoadedFont> FontLoads::load(const PdfFile& file, const PdfObject& font_dict) {
  return std::make_shared<const LoadedFont>(load_pdf_font(file, programs_, substitutes_, font_dict));
}

}  // namespace tavro::pdf_reader
