#include "core/dwfx/xaml_path_data.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "core/dwfx/xaml_values.hpp"

namespace tavro::dwfx {
namespace {

// The numbers a command letter takes in each group, 0 for the other characters; a table, since the
// markup is scanned for letters once before it is read.
constexpr auto kGroupSizes = [] {
  std::array<std::uint8_t, 256> sizes{};
  for (const char c : std::string_view("MmLl")) sizes[static_cast<unsigned char>(c)] = 2;
  for (const char c : std::string_view("HhVv")) sizes[static_cast<unsigned char>(c)] = 1;
  for (const char c : std::string_view("SsQq")) sizes[static_cast<unsigned char>(c)] = 4;
  sizes['C'] = sizes['c'] = 6;
  sizes['A'] = sizes['a'] = 7;
  return sizes;
}();

std::size_t group_size(char letter) { return kGroupSizes[static_cast<unsigned char>(letter)]; }

bool is_command_letter(char c) {
  return group_size(c) != 0 || c == 'Z' || c == 'z' || c == 'F';
}

bool is_cubic_letter(char c) { return c == 'C' || c == 'c' || c == 'S' || c == 's'; }

// Room for one command per letter (every byte from 'A' up): markup that names every command, as most
// does, needs no more, and exponents and fill rules add few letters. A count the compiler vectorises,
// since it scans all the markup before it is read. The shortest command with numbers ("L1 1") takes
// four characters, which bounds the count.
std::size_t expected_commands(std::string_view text) {
  std::size_t letters = 0;
  for (const char c : text) letters += static_cast<unsigned char>(c) >= 'A';
  return std::min(letters, text.size() / 4 + 1);
}

class PathBuilder {
 public:
  explicit PathBuilder(std::vector<PathCommand>& out) : out_(out) {}

  void close() {
    out_.push_back(ClosePath{});
    current_ = start_;
  }

  // One complete group of numbers n for the command letter; first tells whether it opens the list.
  void group(char letter, const double* n, bool first) {
    const Point p = current_;
    switch (letter) {
      case 'M':
      case 'm': {
        const Point to = letter == 'M' ? Point{n[0], n[1]} : Point{p.x + n[0], p.y + n[1]};
        if (first) {
          out_.push_back(MoveTo{to.x, to.y});
          start_ = to;
        } else {
          out_.push_back(LineTo{to.x, to.y});
        }
        current_ = to;
        break;
      }
      case 'L': line_to({n[0], n[1]}); break;
      case 'l': line_to({p.x + n[0], p.y + n[1]}); break;
      case 'H': line_to({n[0], p.y}); break;
      case 'h': line_to({p.x + n[0], p.y}); break;
      case 'V': line_to({p.x, n[0]}); break;
      case 'v': line_to({p.x, p.y + n[0]}); break;
      case 'C': cubic_to({n[0], n[1]}, {n[2], n[3]}, {n[4], n[5]}); break;
      case 'c':
        cubic_to({p.x + n[0], p.y + n[1]}, {p.x + n[2], p.y + n[3]}, {p.x + n[4], p.y + n[5]});
        break;
      case 'S': cubic_to(smooth_control(), {n[0], n[1]}, {n[2], n[3]}); break;
      case 's': cubic_to(smooth_control(), {p.x + n[0], p.y + n[1]}, {p.x + n[2], p.y + n[3]}); break;
      case 'Q': quad_to({n[0], n[1]}, {n[2], n[3]}); break;
      case 'q': quad_to({p.x + n[0], p.y + n[1]}, {p.x + n[2], p.y + n[3]}); break;
      case 'A':
      case 'a': {
        const Point to = letter == 'A' ? Point{n[5], n[6]} : Point{p.x + n[5], p.y + n[6]};
        out_.push_back(ArcTo{n[3] != 0, n[4] != 0, n[0], n[1], n[2], to.x, to.y});
        current_ = to;
        break;
      }
      default: break;
    }
  }

  // A smooth cubic reflects the previous cubic's second control point only right after a cubic.
  void command_started(char letter) {
    if (!is_cubic_letter(letter)) after_cubic_ = false;
  }

 private:
  void line_to(Point to) {
    out_.push_back(LineTo{to.x, to.y});
    current_ = to;
  }
  void quad_to(Point control, Point to) {
    out_.push_back(QuadTo{control.x, control.y, to.x, to.y});
    current_ = to;
  }
  void cubic_to(Point first, Point second, Point to) {
    out_.push_back(CubicTo{first.x, first.y, second.x, second.y, to.x, to.y});
    current_ = to;
    last_control_ = second;
    after_cubic_ = true;
  }
  Point smooth_control() const {
    if (!after_cubic_) return current_;
    return {2 * current_.x - last_control_.x, 2 * current_.y - last_control_.y};
  }

  std::vector<PathCommand>& out_;
  Point current_, start_;
  Point last_control_;  // second control point of the last cubic, valid while after_cubic_
  bool after_cubic_ = false;
};

}  // namespace

PathGeometry parse_path_geometry(std::string_view text) {
  PathGeometry geometry;
  geometry.commands.reserve(expected_commands(text));
  PathBuilder builder(geometry.commands);
  TextCursor cursor(text);
  double group[7];  // the numbers of one command, as many as the longest command takes
  while (!cursor.at_end()) {
    const char letter = cursor.peek();
    cursor.take();
    if (!is_command_letter(letter)) continue;
    builder.command_started(letter);
    if (letter == 'Z' || letter == 'z') {
      builder.close();
      continue;
    }
    const std::size_t size = group_size(letter);
    if (size == 0) {  // F: the fill rule, 1 for non-zero; the rest of its list is passed over
      if (read_numbers(cursor, std::span(group, 1)) == 1) {
        geometry.fill_rule = group[0] == 1 ? FillRule::NonZero : FillRule::EvenOdd;
      }
      while (read_numbers(cursor, std::span(group, 1)) == 1) {}
      continue;
    }
    // Repeated groups continue the command; an incomplete last group is dropped.
    for (bool first = true; read_numbers(cursor, std::span(group, size)) == size; first = false) {
      builder.group(letter, group, first);
      // A letter after a group and its separators, as most markup has, cannot start a number: the
      // command ends without another number read.
      while (!cursor.at_end() && is_list_separator(cursor.peek())) cursor.take();
      if (!cursor.at_end() && static_cast<unsigned char>(cursor.peek()) >= 'A') break;
    }
  }
  // Room reserved for groups that were not whole is given back.
  if (geometry.commands.size() < geometry.commands.capacity() / 2) geometry.commands.shrink_to_fit();
  return geometry;
}

std::vector<PathCommand> parse_path_data(std::string_view text) { return parse_path_geometry(text).commands; }

}  // namespace tavro::dwfx
