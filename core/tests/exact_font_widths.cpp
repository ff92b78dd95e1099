#include "exact_font_widths.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <memory>
#include <optional>
#include <string>

namespace tavro::testing {
namespace {

// The advance of a character code in thousandths of the em, as a reader of a symbolic TrueType font
// finds its glyph: (3,0) at 0xF000 + code, else the face's own map.
std::optional<double> advance_of(FT_Face face, unsigned code) {
  unsigned glyph = 0;
  if (FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) == 0) glyph = FT_Get_Char_Index(face, 0xF000 + code);
  if (glyph == 0 && face->num_charmaps > 0 && FT_Set_Charmap(face, face->charmaps[0]) == 0)
    glyph = FT_Get_Char_Index(face, code);
  FT_Fixed units = 0;
  if (glyph == 0 || face->units_per_EM == 0 || FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &units) != 0)
    return std::nullopt;
  return static_cast<double>(units) * 1000 / face->units_per_EM;
}

void correct_widths(FT_Library library, QPDFObjectHandle font) {
  QPDFObjectHandle widths = font.getKey("/Widths");
  QPDFObjectHandle first = font.getKey("/FirstChar");
  QPDFObjectHandle program = font.getKey("/FontDescriptor").getKey("/FontFile2");
  if (!widths.isArray() || !first.isInteger() || !program.isStream()) return;
  const std::shared_ptr<Buffer> data = program.getStreamData();
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(library, data->getBuffer(), static_cast<FT_Long>(data->getSize()), 0, &face) != 0) return;
  const std::unique_ptr<FT_FaceRec, decltype(&FT_Done_Face)> owned(face, &FT_Done_Face);
  for (int i = 0; i < widths.getArrayNItems(); ++i) {
    const auto advance = advance_of(face, static_cast<unsigned>(first.getIntValue() + i));
    if (advance && widths.getArrayItem(i).getNumericValue() != 0)
      widths.setArrayItem(i, QPDFObjectHandle::newReal(*advance, 4));
  }
}

}  // namespace

bool give_fonts_exact_widths(const std::filesystem::path& pdf) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return false;
  bool written = false;
  try {
    QPDF file;
    file.processFile(pdf.string().c_str());
    for (QPDFObjectHandle object : file.getAllObjects())
      if (object.isDictionary() && object.getKey("/Type").isNameAndEquals("/Font") &&
          object.getKey("/Subtype").isNameAndEquals("/TrueType"))
        correct_widths(library, object);
    // QPDFWriter keeps the name's pointer until it writes.
    const std::string corrected = pdf.string() + ".widths";
    QPDFWriter writer(file, corrected.c_str());
    writer.write();
    std::filesystem::rename(corrected, pdf);
    written = true;
  } catch (const std::exception&) {
  }
  FT_Done_FreeType(library);
  return written;
}

}  // namespace tavro::testing
