/*
 * Recovers the encoding built into a font program, as a table of 256 Unicode characters indexed by
 * code. For Type 1 the clear text is scanned for "dup code /name put" entries; for bare CFF,
 * FreeType's custom character map gives the glyph of each code. Both turn glyph names into
 * characters through glyph_name_to_char and leave 0 for codes without a glyph.
 */
#include "pdf-reader/fonts/type1_encoding.hpp"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <vector>

#include "pdf-reader/embedded_font/free_type_program.hpp"
#include "pdf-reader/fonts/glyph_names.hpp"

namespace tavro::pdf_reader {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0'; }

// Splits text at white space and before "/", so "dup 65/A put" gives dup, 65, /A, put.
std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (is_space(text[i])) {
      ++i;
      continue;
    }
    // The first character is taken unchecked, so a "/" can start a word and each pass advances.
    const std::size_t start = i++;
    while (i < text.size() && !is_space(text[i]) && text[i] != '/') ++i;
    out.push_back(text.substr(start, i - start));
  }
  return out;
}

}  // namespace

std::optional<std::array<char32_t, 256>> type1_builtin_encoding(std::span<const std::uint8_t> program) {
  const std::string_view text(reinterpret_cast<const char*>(program.data()), program.size());
  // The encoding stands in the clear-text part, before the encrypted one.
  const std::string_view clear = text.substr(0, text.find("eexec"));
  const std::size_t at = clear.find("/Encoding");
  if (at == std::string_view::npos) return std::nullopt;
  // Nine is the length of "/Encoding", so the list begins with what follows the key.
  const auto list = words(clear.substr(at + 9));
  if (list.empty() || list[0] == "StandardEncoding") return std::nullopt;
  std::array<char32_t, 256> table{};
  bool named = false;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] == "readonly" || list[i] == "def") break;
    // An entry needs all four words, so i + 3 must still be inside the list.
    if (list[i] != "dup" || i + 3 >= list.size() || list[i + 3] != "put" || !list[i + 2].starts_with('/')) continue;
    int code = -1;
    const auto number = list[i + 1];
    if (std::from_chars(number.data(), number.data() + number.size(), code).ec != std::errc() || code < 0 || code > 255) {
      continue;
    }
    table[static_cast<std::size_t>(code)] = glyph_name_to_char(list[i + 2].substr(1));
    named = true;
    // Skips the rest of the entry; the loop's own step then passes "put".
    i += 3;
  }
  // An array without one usable entry counts as no encoding, not as a table of zeros.
  if (!named) return std::nullopt;
  return table;
}

std::optional<std::array<char32_t, 256>> cff_builtin_encoding(const std::vector<std::uint8_t>& program) {
  FreeTypeProgram face(program);
  if (!face.loaded() || !face.select(FT_ENCODING_ADOBE_CUSTOM)) return std::nullopt;
  std::array<char32_t, 256> table{};
  for (std::uint32_t code = 0; code < 256; ++code) {
    // Glyph 0 is the missing glyph, so its codes keep 0.
    if (const std::uint16_t glyph = face.glyph(code)) table[code] = glyph_name_to_char(glyph_name(face.face(), glyph));
  }
  return table;
}

}  // namespace tavro::pdf_reader
