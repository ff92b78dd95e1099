#include "core/support/white_space.hpp"

#include <cstddef>

#include "core/support/utf.hpp"

namespace tavro {
namespace {

bool is_ascii(char c) { return static_cast<unsigned char>(c) < 0x80; }

// Byte length of the white space code point starting at i, 0 when there is none. An ASCII byte is a
// code point of its own: only a multi-byte one is decoded.
std::size_t space_at(std::string_view text, std::size_t i) {
  if (is_ascii(text[i])) return is_unicode_white_space(static_cast<unsigned char>(text[i])) ? 1 : 0;
  std::size_t end = i;
  return is_unicode_white_space(next_code_point(text, end)) ? end - i : 0;
}

// Byte length of the white space code point ending just before end (end > 0), 0 when there is none.
// Text ending in an ASCII byte ends in that code point; any other ending is a sequence of two or three
// bytes, or no white space.
std::size_t space_before(std::string_view text, std::size_t end) {
  if (is_ascii(text[end - 1])) return space_at(text, end - 1);
  for (std::size_t length = 2; length <= 3 && length <= end; ++length) {
    if (space_at(text, end - length) == length) return length;
  }
  return 0;
}

}  // namespace

bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end) {
    const std::size_t length = space_at(text, begin);
    if (length == 0) break;
    begin += length;
  }
  while (end > begin) {
    const std::size_t length = space_before(text, end);
    if (length == 0) break;
    end -= length;
  }
  return text.substr(begin, end - begin);
}

std::vector<std::string_view> split_at_white_space(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t start = 0, i = 0;
  while (i < text.size()) {
    const std::size_t length = space_at(text, i);
    if (length == 0) {
      ++i;
      continue;
    }
    if (i > start) words.push_back(text.substr(start, i - start));
    i += length;
    start = i;
  }
  if (i > start) words.push_back(text.substr(start, i - start));
  return words;
}

}  // namespace tavro
