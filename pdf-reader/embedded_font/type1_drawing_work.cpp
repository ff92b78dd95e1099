#include "pdf-reader/embedded_font/type1_drawing_work.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include FT_TYPE1_TABLES_H

namespace tavro::pdf_reader {
namespace {

// FreeType's deepest subroutine nesting; calls below it fail.
constexpr int kMaxNesting = 16;
// Numbers and operators run, far above what real glyphs take (tens to a few thousand).
constexpr std::uint64_t kMaxGlyphWork = 1u << 20;
constexpr std::uint64_t kMaxFontWork = 1u << 24;
constexpr std::uint64_t kSaturated = kMaxFontWork + 1;

std::uint64_t add(std::uint64_t a, std::uint64_t b) { return std::min(a + b, kSaturated); }
std::uint64_t times(std::uint64_t n, std::uint64_t work) {
  return n == 0 ? 0 : std::min(n * std::min(work, kSaturated), kSaturated);
}

// The work of a charstring's own numbers and operators, and the subroutines it calls.
struct Charstring {
  std::uint64_t tokens = 0;
  std::vector<std::uint32_t> calls;  // of subroutines whose numbers stand in the charstring
  std::uint64_t computed_calls = 0;  // of a subroutine number computed otherwise
  bool seac = false;
};

enum : int { kCallsubr = 10, kEscape = 12, kSeac = 1206, kCallothersubr = 1216, kPop = 1217 };

// A number that can be a subroutine's (0 to 1131, in one or two bytes), or an operator.
struct Token {
  std::optional<std::uint32_t> number;
  int op = -1;
};

std::optional<std::uint32_t> subr_number(std::span<const std::uint8_t> bytes, std::size_t i) {
  const std::uint8_t b = bytes[i];
  if (b >= 139 && b <= 246) return b - 139u;
  if (b >= 247 && b <= 250 && i + 1 < bytes.size()) return (b - 247u) * 256 + bytes[i + 1] + 108;
  return std::nullopt;
}

// The subroutines a callsubr after the tokens calls: the number just before it, or the one hint
// replacement hands on ("n 1 3 callothersubr pop callsubr", which gives n, or 3 where hints stay).
std::vector<std::uint32_t> called(const std::vector<Token>& recent) {
  const std::size_t n = recent.size();
  if (n >= 1 && recent[n - 1].number) return {*recent[n - 1].number};
  if (n >= 5 && recent[n - 1].op == kPop && recent[n - 2].op == kCallothersubr && recent[n - 3].number == 3u &&
      recent[n - 4].number == 1u && recent[n - 5].number) {
    return {*recent[n - 5].number, 3};
  }
  return {};
}

Charstring scan(std::span<const std::uint8_t> bytes) {
  Charstring out;
  std::vector<Token> recent;  // the last five tokens
  for (std::size_t i = 0; i < bytes.size(); ++out.tokens) {
    const std::uint8_t b = bytes[i];
    Token token;
    if (b >= 32) {
      token.number = subr_number(bytes, i);
      i += b <= 246 ? 1 : b <= 254 ? 2 : 5;
    } else {
      token.op = b == kEscape && i + 1 < bytes.size() ? 1200 + bytes[i + 1] : b;
      i += b == kEscape ? 2 : 1;
    }
    if (token.op == kCallsubr) {
      const auto subrs = called(recent);
      out.calls.insert(out.calls.end(), subrs.begin(), subrs.end());
      out.computed_calls += subrs.empty();
    }
    out.seac |= token.op == kSeac;
    recent.push_back(token);
    if (recent.size() > 5) recent.erase(recent.begin());
  }
  return out;
}

// A subroutine or charstring as FreeType keeps it, decrypted.
std::vector<std::uint8_t> font_value(FT_Face face, PS_Dict_Keys key, FT_UInt index) {
  const FT_Long size = FT_Get_PS_Font_Value(face, key, index, nullptr, 0);
  if (size <= 0) return {};
  std::vector<std::uint8_t> value(static_cast<std::size_t>(size));
  if (FT_Get_PS_Font_Value(face, key, index, value.data(), size) != size) return {};
  value.pop_back();  // the terminating zero
  return value;
}

FT_Int font_count(FT_Face face, PS_Dict_Keys key) {
  FT_Int count = 0;
  if (FT_Get_PS_Font_Value(face, key, 0, &count, sizeof count) != sizeof count) return 0;
  return std::max<FT_Int>(count, 0);
}

std::uint64_t work_of(const Charstring& charstring, const std::vector<std::uint64_t>& subr_work,
                      std::uint64_t costliest) {
  std::uint64_t work = add(charstring.tokens, times(charstring.computed_calls, costliest));
  for (const std::uint32_t subr : charstring.calls) {
    if (subr < subr_work.size()) work = add(work, subr_work[subr]);
  }
  return work;
}

}  // namespace

bool type1_drawing_work_bounded(FT_Face face) {
  std::vector<Charstring> subrs;
  for (FT_Int i = 0, n = font_count(face, PS_DICT_NUM_SUBRS); i < n; ++i) {
    subrs.push_back(scan(font_value(face, PS_DICT_SUBR, static_cast<FT_UInt>(i))));
  }
  // The work of calling each subroutine with depth levels of nesting left, for depth up to the deepest.
  std::vector<std::uint64_t> subr_work(subrs.size());
  for (std::size_t i = 0; i < subrs.size(); ++i) subr_work[i] = subrs[i].tokens;
  for (int depth = 1; depth <= kMaxNesting; ++depth) {
    const std::uint64_t costliest = subr_work.empty() ? 0 : *std::max_element(subr_work.begin(), subr_work.end());
    std::vector<std::uint64_t> deeper(subrs.size());
    for (std::size_t i = 0; i < subrs.size(); ++i) deeper[i] = work_of(subrs[i], subr_work, costliest);
    subr_work = std::move(deeper);
  }
  const std::uint64_t costliest = subr_work.empty() ? 0 : *std::max_element(subr_work.begin(), subr_work.end());

  // seac run from a subroutine makes any glyph an accented character.
  const bool seac_in_subrs = std::any_of(subrs.begin(), subrs.end(), [](const Charstring& subr) { return subr.seac; });
  std::uint64_t total = 0, costliest_glyph = 0, accented = 0;
  for (FT_Int i = 0, n = font_count(face, PS_DICT_NUM_CHAR_STRINGS); i < n; ++i) {
    const Charstring glyph = scan(font_value(face, PS_DICT_CHAR_STRING, static_cast<FT_UInt>(i)));
    const std::uint64_t work = work_of(glyph, subr_work, costliest);
    if (work > kMaxGlyphWork) return false;
    total = add(total, work);
    costliest_glyph = std::max(costliest_glyph, work);
    accented += glyph.seac || seac_in_subrs;
  }
  // An accented character draws two other glyphs besides its own charstring.
  return add(total, times(accented, 2 * costliest_glyph)) <= kMaxFontWork;
}

}  // namespace tavro::pdf_reader
