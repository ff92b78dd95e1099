/*
 * Lower-cases text in two ways: byte by byte for ASCII, and by code point for Unicode. The Unicode
 * form falls back to the ASCII one when decoding is needless or the text is unfit for it.
 * Otherwise it handles two capitals itself and leaves the rest to the simple one-to-one mapping.
 */
#include "core/support/lower_case.hpp"

#include <cstddef>

#include "core/support/unicode_properties.hpp"
#include "core/support/utf.hpp"

namespace tavro {
namespace {

char lower_ascii_byte(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c; }

constexpr char32_t kCapitalIWithDot = 0x130;
constexpr char32_t kCapitalSigma = 0x3A3, kSmallSigma = 0x3C3, kFinalSigma = 0x3C2;

// A capital sigma is final unless a letter follows it.
bool letter_follows(std::string_view text, std::size_t i) {
  // i is a copy, so looking ahead does not move the caller's position. At the end of the text
  // nothing follows, and the sigma is final.
  return i < text.size() && is_unicode_letter(next_code_point(text, i));
}

}  // namespace

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lower_ascii_byte(c);
  return out;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower_ascii_byte(a[i]) != lower_ascii_byte(b[i])) return false;
  }
  return true;
}

std::string unicode_lower(std::string_view text) {
  bool ascii = true;
  for (const char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  // Validity is settled here, before the loop below decodes anything.
  if (ascii || !is_valid_utf8(text) || text.find('\0') != std::string_view::npos) return ascii_lower(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    // Moves i past the character, so letter_follows looks at the one after it.
    const char32_t c = next_code_point(text, i);
    if (c == kCapitalIWithDot) out += "i\xCC\x87";  // i and a combining dot above
    else if (c == kCapitalSigma) append_utf8(out, letter_follows(text, i) ? kSmallSigma : kFinalSigma);
    else append_utf8(out, unicode_simple_lower(c));
  }
  return out;
}

}  // namespace tavro
