/*
 * Reads a ToUnicode CMap into a table from character code to UTF-8 text. The bytes are first cut
 * into words, hex strings and arrays of hex strings; parse_to_unicode then walks the tokens and
 * acts only between the begin and end words of bfchar and bfrange sections. Damaged input raises
 * no error: tokens that do not fit are stepped over and the mappings that can be read are kept.
 */
#include "pdf-reader/fonts/to_unicode.hpp"

#include <optional>

#include "core/support/utf.hpp"

namespace tavro::pdf_reader {
namespace {

// A range maps at most this many codes, so a hostile lo..hi cannot fill memory.
constexpr std::uint64_t kMaxRangeCodes = 65536;

struct Token {
  enum class Kind { Word, Hex, Array };
  Kind kind = Kind::Word;
  std::string word;
  std::vector<std::uint8_t> bytes;              // Hex
  std::vector<std::vector<std::uint8_t>> items;  // Array: its hex strings
};

bool is_separator(std::uint8_t c) {
  return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

bool is_delimiter(std::uint8_t c) {
  switch (c) {
    case '%': case '(': case ')': case '/': case '<': case '>': case '[': case ']': case '{': case '}': return true;
    default: return is_separator(c);
  }
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string_view as_chars(std::span<const std::uint8_t> bytes, std::size_t from, std::size_t to) {
  return {reinterpret_cast<const char*>(bytes.data()) + from, to - from};
}

class Tokenizer {
 public:
  explicit Tokenizer(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::optional<Token> next() {
    while (pos_ < bytes_.size()) {
      const std::uint8_t c = bytes_[pos_];
      if (is_separator(c)) {
        ++pos_;
      } else if (c == '%') {
        while (pos_ < bytes_.size() && bytes_[pos_] != '\n' && bytes_[pos_] != '\r') ++pos_;
      } else if (c == '/') {
        // A slash is itself a delimiter, so it is stepped over first; word_from would otherwise
        // stop at once. The word keeps its slash.
        const std::size_t start = pos_++;
        return word_from(start);
      } else if (c == '<' || c == '>') {
        if (pos_ + 1 < bytes_.size() && bytes_[pos_ + 1] == c) {
          pos_ += 2;
          return Token{Token::Kind::Word, c == '<' ? "<<" : ">>", {}, {}};
        }
        // A lone "<" opens a hex string, while a lone ">" is skipped as stray.
        ++pos_;
        if (c == '<') return Token{Token::Kind::Hex, {}, hex_until_close(), {}};
      } else if (c == '[') {
        ++pos_;
        Token array{Token::Kind::Array, {}, {}, {}};
        while (pos_ < bytes_.size() && bytes_[pos_] != ']') {
          // Inside an array only hex strings count; every other byte is passed over.
          if (bytes_[pos_++] == '<') array.items.push_back(hex_until_close());
        }
        if (pos_ < bytes_.size()) ++pos_;
        return array;
      } else if (c == '(' || c == ')' || c == ']' || c == '{' || c == '}') {
        ++pos_;
      } else {
        // The branches above take every delimiter, so this word has at least one byte and the loop
        // moves on.
        return word_from(pos_);
      }
    }
    return std::nullopt;
  }

 private:
  Token word_from(std::size_t start) {
    while (pos_ < bytes_.size() && !is_delimiter(bytes_[pos_])) ++pos_;
    return Token{Token::Kind::Word, std::string(as_chars(bytes_, start, pos_)), {}, {}};
  }

  std::vector<std::uint8_t> hex_until_close() {
    const std::size_t start = pos_;
    while (pos_ < bytes_.size() && bytes_[pos_] != '>') ++pos_;
    auto bytes = decode_hex_string(as_chars(bytes_, start, pos_));
    // Steps over the closing ">", unless the input ended before one came.
    if (pos_ < bytes_.size()) ++pos_;
    return bytes;
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

// Reads the bytes big-endian, so <0041> gives 65. Only the first four count, which keeps the value
// within 32 bits and the range arithmetic far from overflow; an empty string gives 0.
std::uint64_t source_value(const std::vector<std::uint8_t>& bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < bytes.size() && i < 4; ++i) value = (value << 8) | bytes[i];
  return value;
}

std::u16string utf16_units(const std::vector<std::uint8_t>& bytes) {
  std::u16string units;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units.push_back(static_cast<char16_t>((bytes[i] << 8) | bytes[i + 1]));
  }
  return units;
}

// Drops codes above the limit; a later mapping of the same code replaces the earlier one.
void map_code(CodeTextMap& map, std::uint64_t code, std::string text) {
  if (code <= kMaxCharacterCode) map[static_cast<std::uint32_t>(code)] = std::move(text);
}

void map_range(CodeTextMap& map, std::uint64_t lo, std::uint64_t hi, const Token& destination) {
  if (destination.kind == Token::Kind::Array) {
    // The array's strings go to lo, lo + 1 and so on; its length sets how many codes are mapped,
    // and hi is not consulted.
    for (std::size_t j = 0; j < destination.items.size(); ++j) {
      map_code(map, lo + j, decode_cmap_text(destination.items[j]));
    }
    return;
  }
  if (destination.kind != Token::Kind::Hex || hi < lo) return;
  // Both ends are inclusive, hence the minus one: lo 0 with a huge hi stops at 65535.
  const std::uint64_t last = std::min(hi, lo + kMaxRangeCodes - 1);
  if (destination.bytes.size() == 1) {
    // A one-byte destination counts up like a one-byte bfchar destination: ISO 8859-1 characters.
    for (std::uint64_t code = lo; code <= last; ++code) {
      std::string text;
      // The mask keeps the count within one byte: from FE the texts are U+00FE, U+00FF, then
      // U+0000.
      append_utf8(text, static_cast<char32_t>((destination.bytes[0] + (code - lo)) & 0xFF));
      map_code(map, code, std::move(text));
    }
    return;
  }
  std::u16string units = utf16_units(destination.bytes);
  // An empty destination maps each code of the range to empty text, which differs from leaving it
  // unmapped.
  if (units.empty()) {
    for (std::uint64_t code = lo; code <= last; ++code) map_code(map, code, {});
    return;
  }
  // Only the last UTF-16 unit counts up and the units before it stay. With <00660069> the first
  // code gives "fi" and the second "fj"; after a high surrogate, the low one advances.
  const char16_t base = units.back();
  for (std::uint64_t code = lo; code <= last; ++code) {
    units.back() = static_cast<char16_t>(base + (code - lo));
    map_code(map, code, utf16_to_utf8(units));
  }
}

}  // namespace

std::vector<std::uint8_t> decode_hex_string(std::string_view characters) {
  std::vector<std::uint8_t> bytes;
  int high = -1;
  for (const char c : characters) {
    const int digit = hex_digit(c);
    if (digit < 0) continue;
    if (high < 0) {
      high = digit;
    } else {
      bytes.push_back(static_cast<std::uint8_t>(high << 4 | digit));
      high = -1;
    }
  }
  // The digits 414 give the bytes 41 and 40.
  if (high >= 0) bytes.push_back(static_cast<std::uint8_t>(high << 4));
  return bytes;
}

std::string decode_cmap_text(std::span<const std::uint8_t> bytes) {
  std::string text;
  if (bytes.size() == 1) {
    append_utf8(text, bytes[0]);
    return text;
  }
  // Clearing the lowest bit drops an unpaired last byte, so five bytes are read as four.
  return utf16be_to_utf8(bytes.first(bytes.size() & ~std::size_t{1}));
}

CodeTextMap parse_to_unicode(std::span<const std::uint8_t> bytes) {
  std::vector<Token> tokens;
  Tokenizer tokenizer(bytes);
  while (auto token = tokenizer.next()) tokens.push_back(std::move(*token));

  CodeTextMap map;
  const auto is_hex = [&](std::size_t i) { return i < tokens.size() && tokens[i].kind == Token::Kind::Hex; };
  // Unlike is_hex, this does not check the index, so callers must keep i below tokens.size().
  const auto is_word = [&](std::size_t i, std::string_view word) {
    return tokens[i].kind == Token::Kind::Word && tokens[i].word == word;
  };
  std::size_t i = 0;
  while (i < tokens.size()) {
    if (is_word(i, "beginbfchar")) {
      ++i;
      while (i < tokens.size() && !is_word(i, "endbfchar")) {
        if (is_hex(i) && is_hex(i + 1)) {
          map_code(map, source_value(tokens[i].bytes), decode_cmap_text(tokens[i + 1].bytes));
          i += 2;
        } else {
          // Moves one token at a time until a pair of hex strings lines up again.
          ++i;
        }
      }
    } else if (is_word(i, "beginbfrange")) {
      ++i;
      while (i < tokens.size() && !is_word(i, "endbfrange")) {
        // The third token may be a hex string or an array, so only its presence is checked here;
        // map_range ignores a word.
        if (is_hex(i) && is_hex(i + 1) && i + 2 < tokens.size()) {
          map_range(map, source_value(tokens[i].bytes), source_value(tokens[i + 1].bytes), tokens[i + 2]);
          i += 3;
        } else {
          ++i;
        }
      }
    }
    // Steps over the section's end word, or over a token outside any section; with no end word, i
    // is already past the last token.
    ++i;
  }
  return map;
}

}  // namespace tavro::pdf_reader
