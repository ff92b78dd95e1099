/*
 * Turns a font program into the objects of a composite PDF font, and records which glyphs the text
 * shows on the way there. Loading opens the bytes with FreeType and settles whether the program
 * goes in as it is or as bare CFF. Each glyph asked for by character or by index then lands in
 * used_, from which the subset, the widths and the ToUnicode map are all made. The program for the
 * file must therefore be made after the last text is drawn, and no new glyph may be used between
 * that and writing, or its code would be listed without an outline.
 */
#include "pdf/builder/embedded_font.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H
#include FT_CID_H

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/support/byte_view.hpp"
#include "core/support/fnv1a.hpp"
#include "pdf/builder/truetype_subset.hpp"

namespace tavro::pdf {

namespace {

// The mask keeps the result at exactly four digits, which both the codes and the UTF-16 units of
// the CMap need: 0x41 gives 0041.
std::string hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
  return text;
}

// The character in UTF-16 code units as hexadecimal, for a ToUnicode map.
std::string utf16_hex(char32_t c) {
  if (c < 0x10000) return hex4(static_cast<unsigned>(c));
  // Beyond the basic plane a character becomes a surrogate pair: U+1F600 leaves v = 0xF600, whose
  // upper bits 0x3D give D83D and whose lower ten bits 0x200 give DE00.
  const unsigned v = static_cast<unsigned>(c) - 0x10000;
  return hex4(0xD800 + (v >> 10)) + hex4(0xDC00 + (v & 0x3FF));
}

// PostScript names may hold only printable ASCII without delimiters.
std::string font_name(const char* postscript_name) {
  std::string name;
  // A null name is read as an empty one, and a name with no usable character ends in the fallback,
  // so the result is never empty.
  for (const char* p = postscript_name ? postscript_name : ""; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c > 0x20 && c < 0x7F && !std::strchr("()<>[]{}/%#", c)) name += static_cast<char>(c);
  }
  return name.empty() ? "EmbeddedFont" : name;
}

// The view owns nothing: it holds only while the vector lives and is not resized.
std::string_view view_of(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// With a length pointer and no buffer FreeType only reports the table's size.
bool has_table(FT_Face face, FT_ULong tag) {
  FT_ULong length = 0;
  return FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) == 0 && length > 0;
}

// The table's bytes; nothing when the font has no such table.
std::optional<std::vector<std::uint8_t>> table(FT_Face face, FT_ULong tag) {
  // Asked twice: the first call gives only the length, the second fills a buffer of that size.
  FT_ULong length = 0;
  if (FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) != 0 || length == 0) return std::nullopt;
  std::vector<std::uint8_t> bytes(length);
  if (FT_Load_Sfnt_Table(face, tag, 0, bytes.data(), &length) != 0) return std::nullopt;
  return bytes;
}

}  // namespace

EmbeddedFont::~EmbeddedFont() = default;

Result<std::unique_ptr<EmbeddedFont>, std::string> EmbeddedFont::load(SharedBytes program) {
  std::unique_ptr<EmbeddedFont> font(new EmbeddedFont());
  // Stored before the face is opened, because the face goes on reading these bytes for as long as
  // it is used.
  font->program_ = std::move(program);
  auto opened = FreeTypeFace::open(font->program_.span());
  if (!opened) return fail(std::move(opened).error());
  font->face_ = std::move(*opened);
  const FT_Face face = font->face_->get();
  // Glyph indices are kept in 16 bits throughout, so a larger glyph count is refused here.
  if (!FT_IS_SFNT(face) || !FT_IS_SCALABLE(face) || face->num_glyphs <= 0 || face->num_glyphs > 0xFFFF)
    return fail(std::string("não é uma fonte TrueType ou OpenType"));
  font->open_type_ = has_table(face, FT_MAKE_TAG('C', 'F', 'F', ' ')) || has_table(face, FT_MAKE_TAG('C', 'F', 'F', '2'));
  // A CFF program goes in bare, where readers take CIDs as glyph indices unless it is CID-keyed: poppler
  // draws the glyphs of one in an OpenType container bolder, on whole pixels, unlike the page SVG's. A
  // CID-keyed program whose registry cannot be read, and CFF2, which has no bare form, stay in it.
  if (auto cff = font->open_type_ ? table(face, FT_MAKE_TAG('C', 'F', 'F', ' ')) : std::nullopt) {
    FT_Bool cid_keyed = 0;
    const char *registry = nullptr, *ordering = nullptr;
    FT_Int supplement = 0;
    // A font that cannot answer the question is treated as not CID-keyed, and its glyph indices
    // then serve as codes.
    if (FT_Get_CID_Is_Internally_CID_Keyed(face, &cid_keyed) != 0 || !cid_keyed) {
      font->cff_ = std::move(*cff);
    } else if (FT_Get_CID_Registry_Ordering_Supplement(face, &registry, &ordering, &supplement) == 0) {
      font->cid_keyed_ = true;
      font->cff_ = std::move(*cff);
      font->registry_ = registry ? registry : "Adobe";
      font->ordering_ = ordering ? ordering : "Identity";
      font->supplement_ = supplement;
    }
  }
  font->base_name_ = font_name(FT_Get_Postscript_Name(face));
  // The widths and metrics are divided by this, so it must not be zero.
  font->units_per_em_ = face->units_per_EM > 0 ? face->units_per_EM : 1000;
  return font;
}

std::optional<std::uint16_t> EmbeddedFont::glyph(char32_t code_point) {
  const FT_UInt index = FT_Get_Char_Index(face_->get(), code_point);
  // FreeType answers 0, the missing glyph, for a character the font does not map.
  if (index == 0 || index > 0xFFFF) return std::nullopt;
  remember(static_cast<std::uint16_t>(index), code_point);
  return static_cast<std::uint16_t>(index);
}

bool EmbeddedFont::use_glyph(std::uint16_t glyph, char32_t code_point) {
  if (glyph == 0 || glyph >= face_->get()->num_glyphs) return false;
  remember(glyph, code_point);
  return true;
}

void EmbeddedFont::remember(std::uint16_t glyph, char32_t code_point) {
  // An existing entry is left alone, so a glyph that shows a space first and a no-break space
  // later is still extracted as a space. The width is read from FreeType only for a new entry.
  const auto [entry, added] = used_.try_emplace(glyph, UsedGlyph{code_point, 0});
  if (added) entry->second.width = advance(glyph);
}

double EmbeddedFont::width(std::uint16_t glyph) const {
  // A glyph that was never remembered still gets its width, straight from the font.
  const auto used = used_.find(glyph);
  return used != used_.end() ? used->second.width : advance(glyph);
}

double EmbeddedFont::advance(std::uint16_t glyph) const {
  FT_Fixed units = 0;
  // Unscaled advances come in font units: 1024 units in an em of 2048 give 500. A glyph that
  // cannot be read counts as having no width.
  if (FT_Get_Advance(face_->get(), glyph, FT_LOAD_NO_SCALE, &units) != 0) return 0;
  return static_cast<double>(units) * 1000 / units_per_em_;
}

std::uint16_t EmbeddedFont::code(std::uint16_t glyph) const {
  FT_UInt cid = glyph;
  // When the lookup fails, the glyph index stands in as the code.
  if (cid_keyed_ && FT_Get_CID_From_Glyph_Index(face_->get(), glyph, &cid) != 0) cid = glyph;
  return static_cast<std::uint16_t>(cid);
}

std::string_view EmbeddedFont::embedded_program() const { return view_of(cff_.empty() ? program_.vector() : cff_); }

EmbeddedFont::FileProgram EmbeddedFont::file_program() const {
  if (!open_type_) {
    std::vector<std::uint16_t> glyphs;
    // used_ is an ordered map, so the glyphs arrive ascending and without duplicates.
    for (const auto& [glyph, used] : used_) glyphs.push_back(glyph);
    // When no subset can be made the whole program is embedded, and subset stays false so that the
    // font's name gets no tag.
    if (auto subset = subset_truetype(program_.span(), glyphs)) return {std::string(view_of(*subset)), true};
  }
  return {std::string(embedded_program()), false};
}

std::string EmbeddedFont::subset_name(std::string_view subset) const {
  // Six capital letters from the subset's program, so that two subsets of one font, or two programs of
  // one name, have two names.
  std::uint32_t hash = fnv1a_32(bytes_of(subset));
  std::string tag(6, 'A');
  for (char& letter : tag) {
    // The letters are the hash's base-26 digits, lowest first: a hash of 27 gives BBAAAA. Equal
    // subsets get equal tags.
    letter = static_cast<char>('A' + hash % 26);
    hash /= 26;
  }
  return tag + "+" + base_name_;
}

void EmbeddedFont::write(PdfFileWriter& file, PdfRef ref, const FileProgram& program_bytes,
                         const std::optional<std::string>& compressed) const {
  const FT_Face face = face_->get();
  const std::string base_name = program_bytes.subset ? subset_name(program_bytes.bytes) : base_name_;
  // Font units to thousandths of the em: 1536 units in an em of 2048 become 750.
  const auto em = [&](double units) { return units * 1000 / units_per_em_; };
  PdfArray widths;
  std::map<std::uint16_t, std::uint16_t> glyph_of_code;
  // Sorted by code, since for CID-keyed fonts that order can differ from glyph order. Should two
  // glyphs share a code, the lower glyph index keeps it, as emplace does not overwrite.
  for (const auto& [glyph, used] : used_) glyph_of_code.emplace(code(glyph), glyph);
  for (const auto& [shown, glyph] : glyph_of_code) {
    // Each code is followed by an array of its one width, as in 36 [500].
    widths.items.emplace_back(shown);
    widths.items.emplace_back(array({width(glyph)}));
  }
  std::string cmap =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n1 begincodespacerange\n<0000> <FFFF>\n"
      "endcodespacerange\n";
  // 250 codes make sections of 100, 100 and 50; with no glyphs used, no section is written.
  std::size_t left = glyph_of_code.size();
  auto entry = glyph_of_code.begin();
  while (left > 0) {
    const std::size_t block = std::min<std::size_t>(left, 100);  // the CMap limit per section
    cmap += std::to_string(block) + " beginbfchar\n";
    for (std::size_t i = 0; i < block; ++i, ++entry)
      cmap += "<" + hex4(entry->first) + "> <" + utf16_hex(used_.at(entry->second).character) + ">\n";
    cmap += "endbfchar\n";
    left -= block;
  }
  cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";

  // Numbered up front, because the dictionaries below refer to objects that are written after
  // them.
  const PdfRef descendant = file.reserve(), descriptor = file.reserve(), program = file.reserve(),
               to_unicode = file.reserve();
  file.write(ref, PdfDict()
                      .set("Type", name("Font"))
                      .set("Subtype", name("Type0"))
                      .set("BaseFont", name(base_name))
                      .set("Encoding", name("Identity-H"))
                      .set("DescendantFonts", array({descendant}))
                      .set("ToUnicode", to_unicode));
  PdfDict cid_font;
  cid_font.set("Type", name("Font"))
      .set("Subtype", name(open_type_ ? "CIDFontType0" : "CIDFontType2"))
      .set("BaseFont", name(base_name))
      .set("CIDSystemInfo", PdfDict()
                                .set("Registry", PdfString{registry_})
                                .set("Ordering", PdfString{ordering_})
                                .set("Supplement", supplement_))
      .set("FontDescriptor", descriptor)
      .set("DW", 1000)
      .set("W", std::move(widths));
  // Only TrueType outlines take this map: the codes are already glyph indices. A CFF program finds
  // its glyphs by itself.
  if (!open_type_) cid_font.set("CIDToGIDMap", name("Identity"));
  file.write(descendant, cid_font);
  // The angle is not measured: FreeType's italic flag alone chooses between upright and a fixed
  // slant.
  const bool italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  file.write(descriptor, PdfDict()
                             .set("Type", name("FontDescriptor"))
                             .set("FontName", name(base_name))
                             .set("Flags", italic ? 96 : 32)  // non-symbolic, italic when it is
                             .set("FontBBox", array({em(face->bbox.xMin), em(face->bbox.yMin), em(face->bbox.xMax),
                                                     em(face->bbox.yMax)}))
                             .set("ItalicAngle", italic ? -12 : 0)
                             .set("Ascent", em(face->ascender))
                             .set("Descent", em(face->descender))
                             .set("CapHeight", em(face->ascender))
                             .set("StemV", 80)
                             .set(open_type_ ? "FontFile3" : "FontFile2", program));
  // The length before compression, even when the compressed bytes are what is stored.
  PdfDict program_dict = PdfDict().set("Length1", program_bytes.bytes.size());
  if (open_type_) program_dict.set("Subtype", name(cff_.empty() ? "OpenType" : "CIDFontType0C"));
  if (compressed) program_dict.set("Filter", name("FlateDecode"));
  // compressed must hold the same bytes as program_bytes; nothing here compares them.
  file.write_stream(program, std::move(program_dict), compressed ? std::string_view(*compressed) : std::string_view(program_bytes.bytes));
  file.write_stream(to_unicode, PdfDict(), cmap);
}

}  // namespace tavro::pdf
