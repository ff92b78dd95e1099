#include "pdf/text.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/support/generic_font_family.hpp"
#include "core/support/utf.hpp"
#include "pdf/pdf_units.hpp"
#include "pdf/system_font_advances.hpp"
#include "pdf/win_ansi.hpp"

namespace tavro::pdf {
namespace {

constexpr std::array<std::string_view, 9> kBuiltinFontNames = {
    "Helvetica",  "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique", "Times-Roman",
    "Times-Bold", "Times-Italic",   "Times-BoldItalic",  "Courier"};

// Smaller sizes make some viewers drop the text.
constexpr float kMinFontSizePoints = 0.1f;
// Axes this close to upright are drawn upright.
constexpr double kUpright = 1e-6;
// Axes squeezing the text more than this many times thinner one way than the other draw a hairline,
// and would not keep their shape in the three decimals the text matrix is written with.
constexpr double kMostSqueeze = 1e4;
// Colours at or below this opacity are not painted.
constexpr float kInvisibleAlpha = 0.001f;

FontId builtin_font(PageLayer& layer, PdfFontCache& fonts, BuiltinFontChoice choice) {
  if (auto found = fonts.builtin.find(choice); found != fonts.builtin.end()) return found->second;
  const FontId font = layer.resources().builtin_font(builtin_font_name(choice));
  fonts.builtin.emplace(choice, font);
  return font;
}

// The sheet's own font for the run, embedded on first use; nothing when the run has none or its
// program is unusable.
std::optional<FontId> embedded_font(PageLayer& layer, PdfFontCache& fonts, const PdfTextRun& run) {
  if (run.font_uri.empty() || !run.font_data || run.font_data->empty()) return std::nullopt;
  if (auto found = fonts.embedded.find(run.font_uri); found != fonts.embedded.end()) return found->second;
  auto font = layer.resources().embedded_font(*run.font_data);
  const std::optional<FontId> usable = font ? std::optional(*font) : std::nullopt;
  fonts.embedded.emplace(std::string(run.font_uri), usable);
  return usable;
}

// A character as the run shows it: its bytes in the font's encoding (none when the font cannot show
// it), its width in the font as the file gives it and the run's advance, both in thousandths of the em.
// An embedded font keeps its own widths: its glyphs are drawn as they are, and where the text puts
// them further apart than the font, the gap shows, and text extraction reads it as the source's.
struct ShownCharacter {
  std::string bytes;
  std::optional<double> own, wanted;
};

std::optional<double> wanted_advance(std::span<const std::optional<double>> advances, std::size_t k) {
  if (k >= advances.size() || !advances[k] || !std::isfinite(*advances[k])) return std::nullopt;
  return *advances[k] * 10;
}

// One byte a character in WinAnsiEncoding, at those advances; a character outside it has none.
std::vector<ShownCharacter> standard_characters(std::string_view text, std::span<const std::optional<double>> advances) {
  std::vector<ShownCharacter> shown;
  std::size_t k = 0;
  for (const char32_t c : utf8_to_code_points(text)) {
    const std::optional<std::uint8_t> code = win_ansi_code(c);
    shown.push_back({.bytes = code ? std::string(1, static_cast<char>(*code)) : std::string(),
                     .own = std::nullopt,
                     .wanted = wanted_advance(advances, k++)});
  }
  return shown;
}

// A text that gives no advance is drawn by the page SVG's renderers at the advances of the system's
// font of its family, so a standard font takes those.
std::vector<ShownCharacter> standard_characters(const PdfTextRun& run) {
  const bool none = std::none_of(run.advances.begin(), run.advances.end(),
                                 [](const std::optional<double>& advance) { return advance.has_value(); });
  if (!none) return standard_characters(run.text, run.advances);
  return standard_characters(run.text, SystemFontAdvances::shared().advances(run.font_family, run.text));
}

// A standard font is drawn in whatever font the reader has, its glyphs fitted to the font's widths: a
// text whose every advance is known goes to a "fitted" standard font whose widths are those advances.
// A fitted font takes a text whose advances lie this near its widths, in thousandths of the em: the
// moves left to the "TJ" array are too small for text extraction to split a word at them.
constexpr double kNearWidth = 50;
// Fitted fonts a standard font may have; texts that none of them takes go to the first.
constexpr std::size_t kMostFittedFonts = 8;

// Whether the font's widths of the characters' codes, where it has them, lie near their advances. A
// space may differ: words break there anyway.
bool widths_agree(const std::map<std::uint8_t, double>& widths, const std::vector<ShownCharacter>& shown) {
  for (const ShownCharacter& character : shown) {
    if (character.bytes.empty() || character.bytes[0] == ' ') continue;
    const auto found = widths.find(static_cast<std::uint8_t>(character.bytes[0]));
    if (found != widths.end() && std::abs(found->second - *character.wanted) > kNearWidth) return false;
  }
  return true;
}

// The fitted font of the choice for characters of known advances, each code the font has not shown
// yet given its first character's advance as its width, and each character's own advance set to its
// code's width.
FontId fitted_font(PageLayer& layer, PdfFontCache& fonts, BuiltinFontChoice choice,
                   std::vector<ShownCharacter>& shown) {
  DocumentResources& resources = layer.resources();
  std::vector<FontId>& made = fonts.fitted[choice];
  const auto near = std::find_if(made.begin(), made.end(),
                                 [&](FontId font) { return widths_agree(*resources.fitted_widths(font), shown); });
  FontId font = made.empty() ? FontId{} : made.front();
  if (near != made.end()) {
    font = *near;
  } else if (made.size() < kMostFittedFonts) {
    font = made.emplace_back(resources.fitted_font(builtin_font_name(choice)));
  }
  std::map<std::uint8_t, double>& widths = *resources.fitted_widths(font);
  for (ShownCharacter& character : shown) {
    if (character.bytes.empty()) continue;
    // In the three decimals the widths are written with, so the moves make up for what they leave out.
    const double width = std::round(*character.wanted * 1000) / 1000;
    character.own = widths.try_emplace(static_cast<std::uint8_t>(character.bytes[0]), width).first->second;
  }
  return font;
}

bool every_advance_known(const std::vector<ShownCharacter>& shown) {
  return std::all_of(shown.begin(), shown.end(),
                     [](const ShownCharacter& character) { return character.wanted.has_value(); });
}

// Two bytes a glyph (its code in the font), most significant first: the source's glyph of a character where it names one
// the font has, else the font's own.
std::vector<ShownCharacter> embedded_characters(EmbeddedFont& font, const PdfTextRun& run) {
  std::vector<ShownCharacter> shown;
  std::size_t k = 0;
  for (const char32_t c : utf8_to_code_points(run.text)) {
    const std::optional<std::uint16_t> named = k < run.glyphs.size() ? run.glyphs[k] : std::nullopt;
    ShownCharacter& character = shown.emplace_back(ShownCharacter{.bytes = {}, .own = std::nullopt, .wanted = wanted_advance(run.advances, k)});
    ++k;
    const auto glyph = named && font.use_glyph(*named, c) ? named : font.glyph(c);
    if (!glyph) continue;
    const std::uint16_t code = font.code(*glyph);
    character.bytes = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    character.own = font.width(*glyph);
  }
  return shown;
}

// Moves below this many thousandths of the em are not written.
constexpr double kLeastMove = 0.0005;

// The characters as pieces of a "TJ" array that moves each next character from the font's own
// advance to the run's where both are known, a character the font cannot show still moving the next
// by its advance; nothing when no character needs moving.
std::vector<TextPiece> placed_pieces(const std::vector<ShownCharacter>& shown) {
  std::vector<TextPiece> pieces;
  bool moved = false;
  const auto move_back = [&](double amount) {
    if (pieces.empty()) pieces.emplace_back();
    pieces.back().move_back += amount;
  };
  for (const ShownCharacter& character : shown) {
    if (!character.bytes.empty()) {
      if (pieces.empty() || pieces.back().move_back != 0) pieces.emplace_back();
      pieces.back().bytes += character.bytes;
      if (character.own && character.wanted && std::abs(*character.own - *character.wanted) >= kLeastMove)
        move_back(*character.own - *character.wanted);
    } else if (character.wanted && std::abs(*character.wanted) >= kLeastMove) {
      move_back(-*character.wanted);
    }
  }
  if (!pieces.empty() && !pieces.back().bytes.empty()) pieces.back().move_back = 0;  // nothing follows
  for (const TextPiece& piece : pieces) moved = moved || piece.move_back != 0;
  if (!moved) pieces.clear();
  return pieces;
}

double channel(float value) { return std::clamp(static_cast<double>(value), 0.0, 1.0); }

// Axes of unit area, and the length factor taken out of them.
struct UnitAxes {
  TextAxes axes;
  double scale = 1;
};

// The run's axes scaled to unit area; nothing when they collapse, overflow or squeeze the text to a
// hairline.
std::optional<UnitAxes> unit_axes(const TextAxes& m) {
  const double area = std::abs(m.a * m.d - m.b * m.c);
  const double spread = m.a * m.a + m.b * m.b + m.c * m.c + m.d * m.d;
  if (!(area > 0) || !std::isfinite(spread) || spread > kMostSqueeze * area) return std::nullopt;
  const double scale = std::sqrt(area);
  return UnitAxes{{m.a / scale, m.b / scale, m.c / scale, m.d / scale}, scale};
}

bool upright(const TextAxes& m) {
  return std::abs(m.a - 1) < kUpright && std::abs(m.b) < kUpright && std::abs(m.c) < kUpright &&
         std::abs(m.d - 1) < kUpright;
}

}  // namespace

std::string_view builtin_font_name(BuiltinFontChoice choice) {
  return kBuiltinFontNames.at(static_cast<std::size_t>(choice));
}

BuiltinFontChoice builtin_font_for_family(std::string_view family) {
  const FontFamilyTraits traits = font_family_traits(family);
  if (traits.generic == GenericFontFamily::Monospace) return BuiltinFontChoice::Courier;
  const int base = traits.generic == GenericFontFamily::Serif ? 4 : 0;
  return static_cast<BuiltinFontChoice>(base + (traits.bold ? 1 : 0) + (traits.italic ? 2 : 0));
}

void write_pdf_text(PageLayer& layer, PdfFontCache& fonts, const PdfTextRun& run, double page_height) {
  if (run.text.empty()) return;
  const std::optional<UnitAxes> unit = unit_axes(run.axes);
  if (!unit) return;
  const std::optional<FontId> embedded = embedded_font(layer, fonts, run);
  std::vector<ShownCharacter> shown =
      embedded ? embedded_characters(*layer.resources().embedded(*embedded), run) : standard_characters(run);
  // A standard font has the widths of the advances known for every character, or else its own.
  const bool placed = embedded || every_advance_known(shown);
  const BuiltinFontChoice choice = builtin_font_for_family(run.font_family);
  const FontId font = embedded ? *embedded
                      : placed ? fitted_font(layer, fonts, choice, shown)
                               : builtin_font(layer, fonts, choice);

  const double x = x_to_points(run.x);
  const double y = y_to_points(run.y, page_height);
  float size = static_cast<float>(run.size * unit->scale * 72 / 96);
  if (!(size >= kMinFontSizePoints)) size = kMinFontSizePoints;
  // Translucent text gets its opacity from a graphics state of its own, so nothing after it inherits it.
  const float alpha = std::isnan(run.fill.a) ? 1.0f : std::clamp(run.fill.a, 0.0f, 1.0f);
  const bool translucent = alpha < 1;
  if (translucent) {
    layer.op("q");
    layer.set_alphas(alpha > kInvisibleAlpha ? alpha : 0.0f, 1.0f);
  }
  layer.op({channel(run.fill.r), channel(run.fill.g), channel(run.fill.b)}, "rg");
  layer.op("BT");
  layer.set_font(font, size);
  // Text space runs y upward, the sheet y downward: the flip turns the signs of b and c.
  if (const TextAxes& m = unit->axes; upright(m)) {
    layer.op({x, y}, "Td");
  } else {
    layer.op({m.a, -m.b, -m.c, m.d, x, y}, "Tm");
  }
  const std::vector<TextPiece> pieces = placed ? placed_pieces(shown) : std::vector<TextPiece>{};
  if (!pieces.empty()) {
    layer.show_text(pieces);
  } else {
    std::string encoded;
    for (const ShownCharacter& character : shown) encoded += character.bytes;
    layer.show_text(encoded);
  }
  layer.op("ET");
  if (translucent) layer.op("Q");
}

}  // namespace tavro::pdf
