#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>
#include <string>
#include <string_view>

#include "core/model/geometry_types.hpp"
#include "core/model/shared_bytes.hpp"
#include "pdf/builder/page_layer.hpp"

namespace tavro::pdf {

// The standard PDF fonts that texts fall back to.
enum class BuiltinFontChoice : std::uint8_t {
  Helvetica = 0,
  HelveticaBold = 1,
  HelveticaOblique = 2,
  HelveticaBoldOblique = 3,
  TimesRoman = 4,
  TimesBold = 5,
  TimesItalic = 6,
  TimesBoldItalic = 7,
  Courier = 8,
};

std::string_view builtin_font_name(BuiltinFontChoice choice);
// The standard font picked from words in a font family's name.
BuiltinFontChoice builtin_font_for_family(std::string_view family);

// The fonts one PDF file has made so far, so that each goes into the file once.
struct PdfFontCache {
  std::map<BuiltinFontChoice, FontId> builtin;
  // By choice, in the order made: standard fonts whose widths are the advances of the texts shown in them.
  std::map<BuiltinFontChoice, std::vector<FontId>> fitted;
  // By font_uri: the embedded font, or nothing when its program proved unusable (never tried again).
  std::map<std::string, std::optional<FontId>, std::less<>> embedded;
};

// Where the text's own units lie on the sheet, in page units, y downward: a step along the text's x
// axis goes to (a, b), a step down its y axis to (c, d).
struct TextAxes {
  double a = 1, b = 0, c = 0, d = 1;
};

// One text run: its anchor in page units, y downward, and its font size in the text's own units.
struct PdfTextRun {
  std::string_view text;
  double x = 0, y = 0;
  std::string_view font_family;
  double size = 0;
  Color fill;
  TextAxes axes;
  std::string_view font_uri;
  std::span<const std::optional<std::uint16_t>> glyphs;  // the source's glyph of each character, where named
  // The advance to each next character in hundredths of the size, where the source gives one.
  std::span<const std::optional<double>> advances;
  std::optional<SharedBytes> font_data;  // the sheet's font resource of that name
};

// A text object in the run's font, size, position, axes and colour, each character where the run's
// advances put it; nothing for an empty text or for axes too thin to draw the text.
void write_pdf_text(PageLayer& layer, PdfFontCache& fonts, const PdfTextRun& run, double page_height);

}  // namespace tavro::pdf
