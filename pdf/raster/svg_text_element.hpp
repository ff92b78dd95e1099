#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::pdf {

// A run of characters of a text, from x when it gives one, else from where the run before it ends.
struct SvgTextRun {
  std::string characters;  // UTF-8, entities resolved
  std::optional<double> x;
};

// A <text> element as the page SVG writes it: one run of its own characters, or a <tspan> a run.
struct SvgTextElement {
  std::vector<SvgTextRun> runs;
  bool spans = false;
  bool preserve_space = false;
  bool bold = false, italic = false;
  double y = 0, font_size = 0;
  std::string font_family;  // the CSS list, entities resolved
  std::string fill;         // as written
};

// The <text> element that starts at svg[at], and where it ends (past "</text>"); nothing when it is not
// one the page SVG writes.
std::optional<SvgTextElement> read_text_element(std::string_view svg, std::size_t at, std::size_t& end);

}  // namespace tavro::pdf
