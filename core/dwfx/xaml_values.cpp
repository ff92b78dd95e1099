#include "core/dwfx/xaml_values.hpp"

#include <array>
#include <charconv>
#include <cstdint>
#include <span>

#include "core/support/decimal_number.hpp"
#include "core/support/white_space.hpp"

namespace tavro::dwfx {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The value of each hexadecimal digit, -1 for the other characters.
constexpr auto kHexValues = [] {
  std::array<std::int8_t, 256> values{};
  values.fill(-1);
  for (int i = 0; i < 10; ++i) values['0' + i] = static_cast<std::int8_t>(i);
  for (int i = 0; i < 6; ++i) values['a' + i] = values['A' + i] = static_cast<std::int8_t>(10 + i);
  return values;
}();

int hex_value(char c) { return kHexValues[static_cast<unsigned char>(c)]; }

// Each colour component over 255, the division done once for every value.
constexpr auto kUnits = [] {
  std::array<float, 256> units{};
  for (int i = 0; i < 256; ++i) units[i] = static_cast<float>(i) / 255.0f;
  return units;
}();

// Two hexadecimal digits, or "+" and one digit that then counts alone.
std::optional<int> colour_pair(char high, char low) {
  const int l = hex_value(low);
  if (l < 0) return std::nullopt;
  if (high == '+') return l;
  const int h = hex_value(high);
  if (h < 0) return std::nullopt;
  return h * 16 + l;
}

template <typename Visit>
void for_each_piece(std::string_view text, char separator, Visit visit) {
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      visit(text.substr(start));
      return;
    }
    visit(text.substr(start, end - start));
    start = end + 1;
  }
}

// Whether the general reading below ends the token at i, the end of a run of digits and points.
bool ends_plain_token(std::string_view text, std::size_t i) {
  if (i == text.size()) return true;
  const char next = text[i];
  return next != '.' && next != 'e' && next != 'E' && !(next == '-' && text[i - 1] == '.');
}

// Reads the number list at the cursor, giving each number to take, until the list ends or take says
// to stop; the cursor is then just past that number, where a later read goes on.
template <typename Take>
void read_number_list(TextCursor& cursor, Take take) {
  // The token is always the run of taken characters [token_begin, cursor position).
  std::size_t token_begin = cursor.position();
  bool after_exponent = false;
  const auto token = [&] { return cursor.slice(token_begin, cursor.position()); };
  // False once take asks to stop.
  const auto flush = [&] {
    const std::string_view text = token();
    if (text.empty()) return true;
    const auto value = parse_decimal_number(text);
    return !value || take(*value);
  };
  while (true) {
    if (cursor.at_end()) {
      flush();
      return;
    }
    const char c = cursor.peek();
    const std::string_view current = token();
    if (is_digit(c) || c == '.') {
      after_exponent = false;
      cursor.take();
    } else if (c == 'e' || c == 'E') {
      if (current.empty() || !(is_digit(current.back()) || current.back() == '.')) {
        flush();
        return;
      }
      after_exponent = true;
      cursor.take();
    } else if (c == '+') {
      if (!after_exponent) {
        flush();
        return;
      }
      after_exponent = false;
      cursor.take();
    } else if (c == '-') {
      if (!after_exponent && !current.empty() && current.back() != '.') {
        if (!flush()) return;
        token_begin = cursor.position();
      }
      after_exponent = false;
      cursor.take();
    } else if (is_list_separator(c)) {
      if (!flush()) return;
      after_exponent = false;
      cursor.take();
      token_begin = cursor.position();
    } else {
      flush();
      return;
    }
  }
}

}  // namespace

void parse_number_list(TextCursor& cursor, std::vector<double>& out) {
  read_number_list(cursor, [&](double value) {
    out.push_back(value);
    return true;
  });
}

std::size_t read_numbers(TextCursor& cursor, std::span<double> out) {
  // Plain numbers between separators, the bulk of path data, are read here at once; the general reading
  // takes over, in the state it starts in, at the first token that is not one.
  const std::string_view text = cursor.rest();
  std::size_t count = 0, i = 0;
  while (count < out.size()) {
    while (i < text.size() && is_list_separator(text[i])) ++i;
    const bool minus = i < text.size() && text[i] == '-';
    if (i == text.size() || !(minus || is_digit(text[i]) || text[i] == '.')) {
      cursor.skip(i);
      return count;  // the end, or a character that ends the list before any token
    }
    const auto plain = read_plain_decimal(text.substr(i + (minus ? 1 : 0)));
    if (!plain || !ends_plain_token(text, i + (minus ? 1 : 0) + plain->length)) break;
    out[count++] = minus ? -plain->value : plain->value;
    i += (minus ? 1 : 0) + plain->length;
  }
  cursor.skip(i);
  if (count == out.size()) return count;
  read_number_list(cursor, [&](double value) {
    out[count++] = value;
    return count < out.size();
  });
  return count;
}

std::optional<Matrix> parse_xaml_matrix(std::string_view text) {
  TextCursor cursor(text);
  std::vector<double> numbers;
  parse_number_list(cursor, numbers);
  if (numbers.size() < 6) return std::nullopt;
  return Matrix{numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5]};
}

std::optional<Color> parse_xaml_color(std::string_view text) {
  if (text.empty() || text[0] != '#' || (text.size() != 9 && text.size() != 7)) return std::nullopt;
  int components[4] = {255, 0, 0, 0};  // alpha, red, green, blue
  const bool has_alpha = text.size() == 9;
  const int pair_count = has_alpha ? 4 : 3;
  for (int i = 0; i < pair_count; ++i) {
    const auto value = colour_pair(text[1 + 2 * i], text[2 + 2 * i]);
    if (!value) return std::nullopt;
    components[has_alpha ? i : i + 1] = *value;
  }
  return Color{kUnits[components[1]], kUnits[components[2]], kUnits[components[3]], kUnits[components[0]]};
}

std::optional<Point> parse_xaml_point(std::string_view text) {
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos || text.find(',', comma + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  const auto x = parse_decimal_number(trim_white_space(text.substr(0, comma)));
  const auto y = parse_decimal_number(trim_white_space(text.substr(comma + 1)));
  if (!x || !y) return std::nullopt;
  return Point{*x, *y};
}

std::vector<std::optional<double>> parse_glyph_advances(std::string_view text) {
  std::vector<std::optional<double>> advances;
  for_each_piece(text, ';', [&](std::string_view item) {
    const std::string_view trimmed = trim_white_space(item);
    const std::size_t comma = trimmed.find(',');
    if (comma == std::string_view::npos) {
      advances.emplace_back();
      return;
    }
    std::string_view advance = trimmed.substr(comma + 1);
    advance = trim_white_space(advance.substr(0, advance.find(',')));
    advances.push_back(advance.empty() ? std::nullopt : parse_decimal_number(advance));
  });
  return advances;
}

std::vector<std::optional<std::uint16_t>> parse_glyph_indices(std::string_view text) {
  if (text.find('(') != std::string_view::npos) return {};
  std::vector<std::optional<std::uint16_t>> glyphs;
  for_each_piece(text, ';', [&](std::string_view item) {
    const std::string_view trimmed = trim_white_space(item);
    const std::string_view index = trim_white_space(trimmed.substr(0, trimmed.find(',')));
    std::uint16_t glyph = 0;
    const auto [end, error] = std::from_chars(index.data(), index.data() + index.size(), glyph);
    const bool whole = error == std::errc() && end == index.data() + index.size() && !index.empty();
    glyphs.push_back(whole ? std::optional(glyph) : std::nullopt);
  });
  return glyphs;
}

std::vector<double> parse_space_comma_list(std::string_view text) {
  std::vector<double> values;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != ' ' && text[i] != ',') continue;
    if (i > start) {
      if (const auto value = parse_decimal_number(text.substr(start, i - start))) values.push_back(*value);
    }
    start = i + 1;
  }
  return values;
}

}  // namespace tavro::dwfx
