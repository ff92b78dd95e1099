#include "core/support/json_text.hpp"

#include <array>
#include <charconv>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/support/utf.hpp"

namespace tavro {
namespace {

constexpr bool needs_escape(char c) { return static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\'; }

// The two-character escape of c, or nothing where c is written as \u00XX.
constexpr std::string_view short_escape(char c) {
  switch (c) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case '\b': return "\\b";
    case '\f': return "\\f";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    default: return {};
  }
}

// The escape of each byte, empty for a byte written as it is.
struct Escape {
  std::uint8_t size = 0;
  std::array<char, 6> text{};
};

constexpr std::array<Escape, 256> escape_table() {
  constexpr std::string_view kHex = "0123456789abcdef";
  std::array<Escape, 256> table{};
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    if (!needs_escape(c)) continue;
    Escape& escape = table[byte];
    if (const std::string_view brief = short_escape(c); !brief.empty()) {
      escape.size = static_cast<std::uint8_t>(brief.size());
      for (std::size_t i = 0; i < brief.size(); ++i) escape.text[i] = brief[i];
    } else {
      escape = {6, {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 15]}};
    }
  }
  return table;
}

constexpr std::array<Escape, 256> kEscapes = escape_table();

// The bytes each byte's escape adds to the text.
constexpr std::array<std::uint8_t, 256> extra_bytes_table() {
  std::array<std::uint8_t, 256> table{};
  for (std::size_t byte = 0; byte < table.size(); ++byte) {
    table[byte] = kEscapes[byte].size > 0 ? static_cast<std::uint8_t>(kEscapes[byte].size - 1) : 0;
  }
  return table;
}

constexpr std::array<std::uint8_t, 256> kExtraBytes = extra_bytes_table();

constexpr bool escapes_are_two_or_six_bytes() {
  for (const Escape& escape : kEscapes) {
    if (escape.size != 0 && escape.size != 2 && escape.size != 6) return false;
  }
  return true;
}
static_assert(escapes_are_two_or_six_bytes(), "json_string writes escapes of these lengths only");

// One byte, or its escape, written so that it ends at to, which then points at its start.
void move_escaped(char* chars, std::size_t& to, char c) {
  const Escape& escape = kEscapes[static_cast<unsigned char>(c)];
  switch (escape.size) {
    case 0: chars[--to] = c; break;
    case 2:
      to -= 2;
      chars[to] = escape.text[0];
      chars[to + 1] = escape.text[1];
      break;
    default:
      to -= 6;
      std::memcpy(chars + to, escape.text.data(), 6);
      break;
  }
}

std::uint64_t load_word(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

constexpr std::uint64_t kOnes = 0x0101010101010101;

// The high bit of each byte of x that is zero.
constexpr std::uint64_t zero_bytes(std::uint64_t x) {
  constexpr std::uint64_t kLow = 0x7f7f7f7f7f7f7f7f;
  return ~(((x & kLow) + kLow) | x | kLow);
}

// The bytes of a word (in memory order, as on this little-endian machine) that need an escape: the
// quotes and backslashes, whose escapes are one byte longer, and the control characters.
struct WordMarks {
  std::uint64_t quotes, controls;
};
static_assert(std::endian::native == std::endian::little);

WordMarks word_marks(std::uint64_t word) {
  return {zero_bytes(word ^ (kOnes * '"')) | zero_bytes(word ^ (kOnes * '\\')), zero_bytes(word & (kOnes * 0xe0))};
}

// Bytes whose high bit is set in marks (as word_marks gives them), without a library call.
constexpr std::size_t marked_bytes(std::uint64_t marks) {
  return static_cast<std::size_t>(((marks >> 7) * 0x0101010101010101) >> 56);
}

// The bytes escaping text adds to it, counted eight bytes at a time.
std::size_t escape_growth(std::string_view text) {
  std::size_t grown = 0, i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    const WordMarks marks = word_marks(load_word(text.data() + i));
    if (marks.controls != 0) {
      for (std::size_t k = i; k < i + 8; ++k) grown += kExtraBytes[static_cast<unsigned char>(text[k])];
    } else {
      grown += marked_bytes(marks.quotes);
    }
  }
  for (; i < text.size(); ++i) grown += kExtraBytes[static_cast<unsigned char>(text[i])];
  return grown;
}

// Writes c, or its escape, at to; answers where the next byte goes.
char* put_escaped(char* to, char c) {
  const Escape& escape = kEscapes[static_cast<unsigned char>(c)];
  if (escape.size == 0) {
    *to = c;
    return to + 1;
  }
  std::memcpy(to, escape.text.data(), escape.size);
  return to + escape.size;
}

// Writes the eight bytes of word at to with a backslash before each quote or backslash (marked in
// quotes, as word_marks gives them), storing eight bytes at a time up to each mark; answers where the
// next byte goes. Stores up to eight bytes past it.
char* put_quoted_word(char* to, std::uint64_t word, std::uint64_t quotes) {
  unsigned done = 0;  // bytes of word written
  for (; quotes != 0; quotes &= quotes - 1) {
    const unsigned mark = static_cast<unsigned>(std::countr_zero(quotes)) / 8;
    const std::uint64_t rest = word >> (8 * done);
    std::memcpy(to, &rest, 8);
    to += mark - done;
    *to++ = '\\';
    done = mark;
  }
  const std::uint64_t rest = word >> (8 * done);
  std::memcpy(to, &rest, 8);
  return to + (8 - done);
}

// Room for a word's largest escape, eight control characters; also holds the tail and a quote.
constexpr std::size_t kWordRoom = 8 * 6;

// Written eight bytes at a time where they need no escape or only backslashes (a page's SVG has a
// quote every few bytes), in room for the text and a quarter more that grows when a word may not fit.
// Answers whether the text has a byte outside ASCII.
bool append_escaped(std::string& out, std::string_view text, bool quoted) {
  const std::size_t start = out.size();
  out.resize(start + text.size() + text.size() / 4 + kWordRoom);
  char* to = out.data() + start;
  std::size_t i = 0;
  const auto make_room = [&] {
    if (static_cast<std::size_t>(out.data() + out.size() - to) >= kWordRoom) return;
    const std::size_t used = static_cast<std::size_t>(to - out.data());
    out.resize(used + 2 * (text.size() - i) + kWordRoom);
    to = out.data() + used;
  };
  std::uint64_t high_bits = 0;
  if (quoted) *to++ = '"';
  for (; i + 8 <= text.size(); i += 8) {
    make_room();
    const std::uint64_t word = load_word(text.data() + i);
    high_bits |= word;
    const WordMarks marks = word_marks(word);
    if (marks.controls != 0) {
      for (std::size_t k = i; k < i + 8; ++k) to = put_escaped(to, text[k]);
    } else if (marks.quotes != 0) {
      to = put_quoted_word(to, word, marks.quotes);
    } else {
      std::memcpy(to, &word, 8);
      to += 8;
    }
  }
  make_room();
  for (; i < text.size(); ++i) {
    high_bits |= static_cast<unsigned char>(text[i]);
    to = put_escaped(to, text[i]);
  }
  if (quoted) *to++ = '"';
  out.resize(static_cast<std::size_t>(to - out.data()));
  return (high_bits & (kOnes * 0x80)) != 0;
}

// The literal's text of valid UTF-8, written once; a text outside ASCII is checked after and, when
// broken, written again from its replacement.
void append_escaped_valid(std::string& out, std::string_view text, bool quoted) {
  const std::size_t start = out.size();
  if (!append_escaped(out, text, quoted) || is_valid_utf8(text)) return;
  out.resize(start);
  append_escaped(out, sanitize_utf8(text), quoted);
}

}  // namespace

std::string json_string(std::string text) {
  if (!is_valid_utf8(text)) {
    std::string out;
    append_json_string(out, text);
    return out;
  }
  const std::size_t size = text.size();
  const std::size_t grown = size + 2 + escape_growth(text);
  text.resize(grown);
  char* const moved = text.data();
  // From the end back, each byte moves right past the escapes before it: nothing is overwritten
  // before it is read. A page's SVG has a quote every few bytes, so eight bytes are moved at a time:
  // whole when they need no escape, else built with their backslashes and stored as sixteen bytes
  // ending where they go, once the output is far enough ahead that the bytes before them are room
  // still to be written, not text still to be read.
  std::size_t to = grown - 1;
  moved[to] = '"';
  std::size_t from = size;
  for (; from >= 8; from -= 8) {
    const std::uint64_t word = load_word(moved + from - 8);
    const WordMarks marks = word_marks(word);
    if (marks.controls == 0 && marks.quotes == 0) {
      to -= 8;
      std::memcpy(moved + to, &word, 8);
    } else if (marks.controls == 0 && to - from >= 8) {
      // Byte k moves past the quotes up to and including it; the places it leaves are backslashes.
      const std::uint64_t quotes_so_far = (marks.quotes >> 7) * kOnes;
      const std::size_t escaped = 8 + (quotes_so_far >> 56);
      char piece[16];
      std::memset(piece, '\\', sizeof piece);
      const std::size_t first = sizeof piece - escaped;
      for (unsigned k = 0; k < 8; ++k) {
        const std::size_t at = first + k + ((quotes_so_far >> (8 * k)) & 0xff);
        piece[at] = static_cast<char>(word >> (8 * k));
      }
      std::memcpy(moved + to - sizeof piece, piece, sizeof piece);
      to -= escaped;
    } else {
      for (int k = 7; k >= 0; --k) move_escaped(moved, to, static_cast<char>(word >> (8 * k)));
    }
  }
  while (from-- > 0) move_escaped(moved, to, moved[from]);
  moved[0] = '"';
  return text;
}

void append_json_string(std::string& out, std::string_view text) { append_escaped_valid(out, text, true); }

void append_json_string_part(std::string& out, std::string_view text) { append_escaped_valid(out, text, false); }

void append_json_number(std::string& out, double value) {
  char text[kJsonNumberRoom];
  out.append(text, write_json_number(text, value));
}

char* write_json_number(char* at, double value) {
  if (std::isfinite(value)) return std::to_chars(at, at + kJsonNumberRoom, value).ptr;
  std::memcpy(at, "null", 4);
  return at + 4;
}

}  // namespace tavro
