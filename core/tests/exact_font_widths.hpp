#pragma once

#include <filesystem>

namespace tavro::testing {

// cairo writes each simple TrueType font's /Widths cut down to whole thousandths of the em while it
// places glyphs by their exact advances, so a PDF reader draws a long line short by up to a
// thousandth of the em per glyph. This rewrites those widths with the embedded program's own
// advances; false when the file cannot be read or written.
bool give_fonts_exact_widths(const std::filesystem::path& pdf);

}  // namespace tavro::testing
