#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

namespace tavro::pdf_reader {

// Whether drawing every glyph of a Type 1 program FreeType has loaded stays within a bound of work.
// FreeType bounds how deep subroutine calls nest but not how many calls each level makes, so a few
// subroutines that each call the next many times would take hours to draw. The work is reckoned from
// the charstrings, each call at most as deep as FreeType allows, a call whose subroutine is computed
// counted as a call of the costliest one.
bool type1_drawing_work_bounded(FT_Face face);

}  // namespace tavro::pdf_reader
