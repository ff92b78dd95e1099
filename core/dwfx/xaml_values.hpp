#pragma once

// Attribute value syntax of fixed-page XAML: number lists, matrices, colours, points, glyph advances.
// Pure functions; a value that does not parse is dropped or makes the result absent.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/model/geometry_types.hpp"

namespace tavro::dwfx {

// A cursor over UTF-8 text with one character of look-ahead, shared by the path and number readers.
class TextCursor {
 public:
  explicit TextCursor(std::string_view text) : text_(text) {}
  bool at_end() const { return position_ >= text_.size(); }
  char peek() const { return text_[position_]; }
  void take() { ++position_; }
  std::size_t position() const { return position_; }
  std::string_view rest() const { return text_.substr(position_); }
  void skip(std::size_t count) { position_ += count; }
  std::string_view slice(std::size_t begin, std::size_t end) const { return text_.substr(begin, end - begin); }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

// The characters between the numbers of a list: white space and commas.
inline bool is_list_separator(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == ','; }

// Appends the numbers at the cursor to out; stops at a character that cannot continue a number
// list and leaves it as the look-ahead. "10-20" gives 10 and -20; a token that fails is dropped.
void parse_number_list(TextCursor& cursor, std::vector<double>& out);
// The same read into out, stopping once out is full: how many numbers were read, fewer than out holds
// when the list ended. The next call reads on from the number after the last one read.
std::size_t read_numbers(TextCursor& cursor, std::span<double> out);

// The first six numbers of the text as a, b, c, d, e, f; fewer than six give nothing.
std::optional<Matrix> parse_xaml_matrix(std::string_view text);

// "#AARRGGBB" or "#RRGGBB", untrimmed.
std::optional<Color> parse_xaml_color(std::string_view text);

// "x,y", each side trimmed.
std::optional<Point> parse_xaml_point(std::string_view text);

// One entry per ";"-separated item of a Glyphs Indices text: the advance after the first ",".
std::vector<std::optional<double>> parse_glyph_advances(std::string_view text);
// The glyph index of each character from an Indices attribute; none at all when the attribute maps
// clusters of characters onto glyphs.
std::vector<std::optional<std::uint16_t>> parse_glyph_indices(std::string_view text);

// Numbers separated by spaces and commas only; pieces that do not parse are skipped.
std::vector<double> parse_space_comma_list(std::string_view text);

}  // namespace tavro::dwfx
