/*
 * Encodes in two stages and decodes in one pass. base64_encode and base64_append both end in
 * base64_write, which lets encode_wide take the twelve-byte blocks it can and finishes the rest
 * through a table of character pairs, then pads. Decoding gathers six bits a character and emits
 * three bytes at each fourth one. The tables come from one alphabet at compile time, but the SSSE3
 * path spells the same ranges out as offsets, so the two must change together.
 */
#include "core/support/base64.hpp"

#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tavro {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// -1 marks a byte outside the alphabet; base64_decode tells it by its sign.
constexpr std::array<std::int8_t, 256> decode_table() {
  std::array<std::int8_t, 256> table{};
  for (auto& entry : table) entry = -1;
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return table;
}

// The two characters of each 12 bits: a group of three bytes is written as two pairs.
constexpr std::array<std::array<char, 2>, 4096> pair_table() {
  std::array<std::array<char, 2>, 4096> table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = {kAlphabet[i >> 6], kAlphabet[i & 63]};
  return table;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

#if defined(__x86_64__)
// Twelve bytes at a time into sixteen characters with SSSE3 (Muła's method): the bytes are spread to
// one 6-bit index per lane, and each index range is shifted onto its part of the alphabet. Reads
// sixteen bytes for every twelve it encodes; answers how many bytes it encoded, a multiple of twelve.
__attribute__((target("ssse3"))) std::size_t encode_ssse3(std::span<const std::uint8_t> bytes, char* out) {
  // Each 32-bit lane takes bytes a, b, c as b, a, c, b, so that every 6-bit index lies whole
  // inside one 16-bit half.
  const __m128i spread = _mm_set_epi8(10, 11, 9, 10, 7, 8, 6, 7, 4, 5, 3, 4, 1, 2, 0, 1);
  // Looked up by range number: 0 for a-z, 1 to 10 for the digits, 11 for '+', 12 for '/', 13 for
  // A-Z.
  const __m128i shifts = _mm_setr_epi8('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                                       '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0);
  std::size_t done = 0;
  // The load takes sixteen bytes, so a round needs that many left: 27 bytes give one round and
  // leave 15 to the caller.
  for (; done + 16 <= bytes.size(); done += 12, out += 16) {
    const __m128i in =
        _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + done)), spread);
    // The multiplications are shifts per 16-bit half: here right by 10 and 6 for the first and
    // third index, below left by 4 and 8 for the second and fourth.
    const __m128i high = _mm_mulhi_epu16(_mm_and_si128(in, _mm_set1_epi32(0x0fc0fc00)), _mm_set1_epi32(0x04000040));
    const __m128i low = _mm_mullo_epi16(_mm_and_si128(in, _mm_set1_epi32(0x003f03f0)), _mm_set1_epi32(0x01000010));
    const __m128i indices = _mm_or_si128(high, low);
    // The saturating subtraction sends 0-51 to 0 and 52-63 to 1-12; the next line moves indices
    // below 26 to 13. Index 30 thus gets 'a' - 26 + 30, an 'e'.
    __m128i range = _mm_subs_epu8(indices, _mm_set1_epi8(51));
    range = _mm_or_si128(range, _mm_and_si128(_mm_cmpgt_epi8(_mm_set1_epi8(26), indices), _mm_set1_epi8(13)));
    const __m128i text = _mm_add_epi8(_mm_shuffle_epi8(shifts, range), indices);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), text);
  }
  return done;
}

std::size_t encode_wide(std::span<const std::uint8_t> bytes, char* out) {
  // Asked of the processor once; without SSSE3 the answer 0 leaves all bytes to the table loop.
  static const bool kSsse3 = __builtin_cpu_supports("ssse3");
  return kSsse3 ? encode_ssse3(bytes, out) : 0;
}
#else
std::size_t encode_wide(std::span<const std::uint8_t>, char*) { return 0; }
#endif

}  // namespace

void base64_write(std::span<const std::uint8_t> bytes, char* out) {
  const std::size_t wide = encode_wide(bytes, out);
  bytes = bytes.subspan(wide);
  char* next = out + wide / 3 * 4;
  std::size_t i = 0;
  static constexpr auto kPairs = pair_table();
  for (; i + 3 <= bytes.size(); i += 3) {
    // The bytes of "Man" make 0x4D616E: 0x4D6 gives "TW" and 0x16E gives "Fu".
    const std::uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    std::memcpy(next, kPairs[n >> 12].data(), 2);
    std::memcpy(next + 2, kPairs[n & 0xFFF].data(), 2);
    next += 4;
  }
  const std::size_t rest = bytes.size() - i;
  if (rest == 0) return;
  // Missing bytes count as zero bits: a lone 0x41 becomes "QQ==".
  std::uint32_t n = bytes[i] << 16;
  if (rest == 2) n |= bytes[i + 1] << 8;
  next[0] = kAlphabet[(n >> 18) & 63];
  next[1] = kAlphabet[(n >> 12) & 63];
  next[2] = rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
  next[3] = '=';
}

// The bytes must not lie inside out, since the resize may move its storage.
void base64_append(std::span<const std::uint8_t> bytes, std::string& out) {
  const std::size_t start = out.size();
  out.resize(start + base64_size(bytes.size()));
  base64_write(bytes, out.data() + start);
}

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  std::string out;
  base64_append(bytes, out);
  return out;
}

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  static constexpr auto kTable = decode_table();
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  std::uint32_t bits = 0;
  int count = 0;
  std::size_t padding = 0;
  for (char c : text) {
    if (is_space(c)) continue;
    if (c == '=') {
      ++padding;
      continue;
    }
    const int value = kTable[static_cast<unsigned char>(c)];
    // Once a '=' was seen, only more padding or white space may follow.
    if (value < 0 || padding > 0) return std::nullopt;
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    if (++count == 4) {
      out.push_back(static_cast<std::uint8_t>(bits >> 16));
      out.push_back(static_cast<std::uint8_t>(bits >> 8));
      out.push_back(static_cast<std::uint8_t>(bits));
      bits = 0;
      count = 0;
    }
  }
  // A single leftover character carries six bits, too few for a byte.
  if (count == 1 || padding > 2) return std::nullopt;
  // Two characters hold twelve bits, so the low four are dropped; three hold eighteen, and the low
  // two are dropped.
  if (count == 2) out.push_back(static_cast<std::uint8_t>(bits >> 4));
  if (count == 3) {
    out.push_back(static_cast<std::uint8_t>(bits >> 10));
    out.push_back(static_cast<std::uint8_t>(bits >> 2));
  }
  return out;
}

}  // namespace tavro
