/*
 * Converts between UTF-8, UTF-16 and code points, turning malformed input into U+FFFD instead of
 * failing. UTF-8 is read through next_code_point, which moves the caller's index by at least one
 * byte, so the loops over text come to an end. UTF-8 is written through append_utf8. The UTF-16
 * conversions share two templates that read or write one unit through a callable, which leaves the
 * byte order to the lambdas of the callers.
 */
#include "core/support/utf.hpp"

#include <cstdint>
#include <cstring>

namespace tavro {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Past the eight-byte words of ASCII from i on: the bulk of most texts is checked a word at a time.
std::size_t ascii_words_end(std::string_view text, std::size_t i) {
  // The top bit of each of the eight bytes: a word that has none of them set is all ASCII,
  // whatever the machine's byte order.
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  std::uint64_t word = 0;
  for (; i + sizeof word <= text.size(); i += sizeof word) {
    // A copy, because text.data() + i need not be aligned for an eight-byte read.
    std::memcpy(&word, text.data() + i, sizeof word);
    // Stops at the start of the word, not at the non-ASCII byte in it, so the caller may still
    // have to decode up to seven ASCII bytes first.
    if (word & kHighBits) break;
  }
  return i;
}

}  // namespace

// Needs i < text.size(): the lead byte is read without a check.
char32_t next_code_point(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  std::size_t length = 0;
  char32_t cp = 0, minimum = 0;
  // minimum is the smallest code point that needs this length. C0 80 decodes to 0, below 0x80, and
  // so is turned down as overlong further on.
  if ((lead & 0xE0) == 0xC0) length = 2, cp = lead & 0x1F, minimum = 0x80;
  else if ((lead & 0xF0) == 0xE0) length = 3, cp = lead & 0x0F, minimum = 0x800;
  else if ((lead & 0xF8) == 0xF0) length = 4, cp = lead & 0x07, minimum = 0x10000;
  // length is still 0 for a stray continuation byte or a lead of 0xF8 and up; the second test
  // catches a sequence cut off by the end of the text.
  if (length == 0 || i + length > text.size()) {
    ++i;
    return kReplacement;
  }
  for (std::size_t k = 1; k < length; ++k) {
    // Skipping only the lead lets the byte that broke the sequence be decoded afresh: E2 41 gives
    // U+FFFD and then 'A'.
    if ((byte(i + k) & 0xC0) != 0x80) {
      ++i;
      return kReplacement;
    }
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return kReplacement;
  }
  i += length;
  return cp;
}

namespace {

template <typename ReadUnit>
std::string utf16_units_to_utf8(std::size_t count, ReadUnit unit) {
  std::string out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const char16_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count) {
      const char16_t low = unit(i + 1);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // Each half of the pair carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600.
        append_utf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(low) - 0xDC00));
        ++i;
        continue;
      }
    }
    // An unpaired surrogate takes up one unit only, so the unit after a lone high one is still
    // read on its own.
    append_utf8(out, (u >= 0xD800 && u <= 0xDFFF) ? kReplacement : char32_t(u));
  }
  return out;
}

template <typename WriteUnit>
void for_each_utf16_unit(std::string_view text, WriteUnit write) {
  for (std::size_t i = 0; i < text.size();) {
    const char32_t cp = next_code_point(text, i);
    if (cp >= 0x10000) {
      write(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      write(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      write(static_cast<char16_t>(cp));
    }
  }
}

}  // namespace

std::size_t code_point_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++count) next_code_point(text, i);
  return count;
}

std::string_view utf8_prefix(std::string_view text, std::size_t max_code_points) {
  std::size_t end = 0;
  // end moves by whole decoded steps, so the cut does not fall inside a valid sequence.
  for (std::size_t count = 0; count < max_code_points && end < text.size(); ++count) next_code_point(text, end);
  return text.substr(0, end);
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string utf16le_to_utf8(std::span<const std::uint8_t> bytes) {
  std::string out = utf16_units_to_utf8(bytes.size() / 2, [&](std::size_t i) {
    return static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  });
  // An odd last byte is half a unit: it shows as one U+FFFD instead of being dropped.
  if (bytes.size() % 2) append_utf8(out, kReplacement);
  return out;
}

std::string utf16be_to_utf8(std::span<const std::uint8_t> bytes) {
  std::string out = utf16_units_to_utf8(bytes.size() / 2, [&](std::size_t i) {
    return static_cast<char16_t>((bytes[2 * i] << 8) | bytes[2 * i + 1]);
  });
  if (bytes.size() % 2) append_utf8(out, kReplacement);
  return out;
}

std::string utf16_to_utf8(std::u16string_view units) {
  return utf16_units_to_utf8(units.size(), [&](std::size_t i) { return units[i]; });
}

std::u16string utf8_to_utf16(std::string_view text) {
  std::u16string out;
  // Enough for any input: a code point takes at most one unit per byte read, as four bytes make
  // two units and an invalid byte makes one.
  out.reserve(text.size());
  for_each_utf16_unit(text, [&](char16_t u) { out += u; });
  return out;
}

std::u32string utf8_to_code_points(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) out += next_code_point(text, i);
  return out;
}

std::string utf8_to_utf16le_bytes(std::string_view text) {
  std::string out;
  for_each_utf16_unit(text, [&](char16_t u) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  });
  return out;
}

std::string utf8_to_utf16be_bytes(std::string_view text) {
  std::string out;
  for_each_utf16_unit(text, [&](char16_t u) {
    out += static_cast<char>(u >> 8);
    out += static_cast<char>(u & 0xFF);
  });
  return out;
}

std::string sanitize_utf8(std::string_view text) {
  std::string out;
  // Only a first guess: each invalid byte grows to the three bytes of U+FFFD.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) append_utf8(out, next_code_point(text, i));
  return out;
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    i = ascii_words_end(text, i);
    if (i == text.size()) break;
    const std::size_t start = i;
    if (next_code_point(text, i) == kReplacement) {
      // A literal U+FFFD (EF BF BD) is valid; a replacement for bad input advanced one byte.
      if (i - start != 3) return false;
    }
  }
  return true;
}

}  // namespace tavro
