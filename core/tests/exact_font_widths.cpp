/*
 * Replaces the /Widths of a PDF's TrueType fonts with advances measured from the font programs
 * embedded in it. give_fonts_exact_widths walks the document's objects and hands each matching
 * font dictionary to correct_widths, which asks advance_of about one character code after another.
 * QPDF object handles share the object they refer to, so an array changed through a handle is what
 * the writer later saves. A font without a usable array, first code or program keeps its widths;
 * an exception turns into false.
 */
#include "exact_font_widths.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <memory>
#include <optional>
#include <string>

#include "core/support/free_type_face.hpp"

namespace tavro::testing {
namespace {

// The advance of a character code in thousandths of the em, as a reader of a symbolic TrueType font
// finds its glyph: (3,0) at 0xF000 + code, else the face's own map.
std::optional<double> advance_of(const FreeTypeFace& font, unsigned code) {
  FT_Face face = font.get();
  unsigned glyph = 0;
  if (FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) == 0) glyph = FT_Get_Char_Index(face, 0xF000 + code);
  // Glyph 0 means not found, so a symbol map without this code also falls through to the first
  // map.
  if (glyph == 0 && face->num_charmaps > 0 && FT_Set_Charmap(face, face->charmaps[0]) == 0)
    glyph = FT_Get_Char_Index(face, code);
  if (glyph == 0 || face->units_per_EM == 0) return std::nullopt;
  const auto units = font.unscaled_advance(glyph);
  if (!units) return std::nullopt;
  // For example, 1139 units in a 2048-unit em give 556.1523 once rounded to four decimals, where
  // whole thousandths would give 556.
  return static_cast<double>(*units) * 1000 / face->units_per_EM;
}

void correct_widths(QPDFObjectHandle font) {
  QPDFObjectHandle widths = font.getKey("/Widths");
  QPDFObjectHandle first = font.getKey("/FirstChar");
  QPDFObjectHandle program = font.getKey("/FontDescriptor").getKey("/FontFile2");
  if (!widths.isArray() || !first.isInteger() || !program.isStream()) return;
  const std::shared_ptr<Buffer> data = program.getStreamData();
  const auto face = FreeTypeFace::open({data->getBuffer(), data->getSize()});
  if (!face) return;
  for (int i = 0; i < widths.getArrayNItems(); ++i) {
    const auto advance = advance_of(**face, static_cast<unsigned>(first.getIntValue() + i));
    // Entry i belongs to code FirstChar + i. Entries of zero stay zero, and a code without a glyph
    // keeps its old width.
    if (advance && widths.getArrayItem(i).getNumericValue() != 0)
      widths.setArrayItem(i, QPDFObjectHandle::newReal(*advance, 4));
  }
}

}  // namespace

bool give_fonts_exact_widths(const std::filesystem::path& pdf) {
  try {
    QPDF file;
    file.processFile(pdf.string().c_str());
    for (QPDFObjectHandle object : file.getAllObjects())
      if (object.isDictionary() && object.getKey("/Type").isNameAndEquals("/Font") &&
          object.getKey("/Subtype").isNameAndEquals("/TrueType"))
        correct_widths(object);
    // QPDFWriter keeps the name's pointer until it writes.
    const std::string corrected = pdf.string() + ".widths";
    // QPDF reads objects from the source file on demand, even during the write, so the output goes
    // to a sibling file that replaces the source afterwards.
    QPDFWriter writer(file, corrected.c_str());
    writer.write();
    std::filesystem::rename(corrected, pdf);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace tavro::testing
