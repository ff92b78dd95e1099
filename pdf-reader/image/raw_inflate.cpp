#include "pdf-reader/image/raw_inflate.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tavro::pdf_reader {
namespace {

static_assert(std::endian::native == std::endian::little, "the bit reader loads words as little-endian");

constexpr unsigned kMaxCodeBits = 15;
constexpr std::size_t kWindowMask = 32768 - 1;

constexpr std::uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                           31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint16_t kDistanceBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                             33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                             1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                             6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr std::uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

enum class Incomplete { Refused, OneCodeOfOneBit };

// The canonical code of these lengths as a table, as zlib takes them: an over-subscribed set is
// refused, an incomplete one too unless allowed its one code of one bit; no codes at all give a table
// that leads nowhere.
bool build_codes(std::span<const std::uint8_t> lengths, Incomplete incomplete, RawInflater::Codes& codes) {
  unsigned count[kMaxCodeBits + 1] = {};
  for (std::uint8_t length : lengths) ++count[length];
  unsigned longest = kMaxCodeBits;
  while (longest > 0 && count[longest] == 0) --longest;
  if (longest == 0) {
    if (incomplete == Incomplete::Refused) return false;
    codes.bits = 1;
    codes.entries.assign(2, 0);
    return true;
  }
  int left = 1;
  for (unsigned length = 1; length <= kMaxCodeBits; ++length) {
    left = left * 2 - static_cast<int>(count[length]);
    if (left < 0) return false;
  }
  if (left > 0 && (incomplete == Incomplete::Refused || longest != 1)) return false;

  unsigned next[kMaxCodeBits + 2] = {};
  for (unsigned length = 1; length <= kMaxCodeBits; ++length) next[length + 1] = (next[length] + count[length]) << 1;
  codes.bits = longest;
  codes.entries.assign(std::size_t{1} << longest, 0);
  for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
    const unsigned length = lengths[symbol];
    if (length == 0) continue;
    const unsigned code = next[length]++;
    unsigned reversed = 0;  // codes are read from the low bit up
    for (unsigned bit = 0; bit < length; ++bit) reversed |= ((code >> bit) & 1U) << (length - 1 - bit);
    const auto entry = static_cast<std::uint16_t>(symbol << 4 | length);
    for (std::size_t at = reversed; at < codes.entries.size(); at += std::size_t{1} << length) codes.entries[at] = entry;
  }
  return true;
}

void build_fixed_codes(RawInflater::Codes& literals, RawInflater::Codes& distances) {
  std::uint8_t lengths[288];
  std::fill_n(lengths, 144, 8);
  std::fill_n(lengths + 144, 112, 9);
  std::fill_n(lengths + 256, 24, 7);
  std::fill_n(lengths + 280, 8, 8);
  build_codes(lengths, Incomplete::Refused, literals);
  std::fill_n(lengths, 32, 5);
  build_codes({lengths, 32}, Incomplete::Refused, distances);
}

// The first 16 bytes of a pattern of distance (1 to 15) bytes that starts at from, as two words. A
// short one is read byte by byte and repeated in a register: a wider load of bytes just stored, as a
// match's source often is, waits for them.
std::array<std::uint64_t, 2> repeated_pattern(const std::uint8_t* from, std::size_t distance) {
  std::array<std::uint64_t, 2> words;
  if (distance >= 8) {
    std::uint8_t pattern[24];
    std::memcpy(pattern, from, 16);
    std::memcpy(pattern + distance, from, 8);
    std::memcpy(words.data(), pattern, 16);
    return words;
  }
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < distance; ++i) word |= std::uint64_t{from[i]} << (8 * i);
  for (std::size_t length = distance; length < 8; length *= 2) word |= word << (8 * length);
  // Byte 8 on is the pattern from byte phase on; the two parts agree where they overlap.
  const std::size_t phase = 8 % distance;
  words = {word, phase == 0 ? word : (word >> (8 * phase)) | (word << (8 * (8 - 2 * phase)))};
  return words;
}

// count bytes at to, each a copy of the byte distance before it: at once when they do not overlap,
// else 16 at a time, a distance under 16 as its pattern stored again and again a whole number of
// repeats further on.
void copy_overlapping(std::uint8_t* to, std::size_t distance, std::size_t count) {
  const std::uint8_t* from = to - distance;
  if (distance >= count) {
    std::memcpy(to, from, count);
    return;
  }
  constexpr std::size_t kRun = 16;
  std::size_t done = 0;
  if (distance >= kRun) {
    for (; done + kRun <= count; done += kRun) std::memcpy(to + done, from + done, kRun);
  } else if (count >= kRun) {
    const std::array<std::uint64_t, 2> pattern = repeated_pattern(from, distance);
    const std::size_t stride = kRun - kRun % distance;
    for (; done + kRun <= count; done += stride) {
      std::memcpy(to + done, &pattern[0], 8);
      std::memcpy(to + done + 8, &pattern[1], 8);
    }
  }
  for (; done < count; ++done) to[done] = from[done];
}

}  // namespace

RawInflater::RawInflater(std::span<const std::uint8_t> deflated) : in_(deflated) {}

bool RawInflater::fill(unsigned count) {
  if (in_at_ + 8 <= in_.size()) {
    std::uint64_t word;
    std::memcpy(&word, in_.data() + in_at_, 8);
    bit_buffer_ |= word << bit_count_;
    in_at_ += (63 - bit_count_) >> 3;
    bit_count_ |= 56;
  } else {
    while (bit_count_ <= 56 && in_at_ < in_.size()) {
      bit_buffer_ |= std::uint64_t{in_[in_at_++]} << bit_count_;
      bit_count_ += 8;
    }
  }
  return bit_count_ >= count;
}

std::uint32_t RawInflater::take(unsigned count) {
  const auto value = static_cast<std::uint32_t>(bit_buffer_ & ((std::uint64_t{1} << count) - 1));
  bit_buffer_ >>= count;
  bit_count_ -= count;
  return value;
}

std::size_t RawInflater::read(std::span<std::uint8_t> out) {
  std::size_t at = 0;
  while (at < out.size() && phase_ != Phase::Ended) {
    if (match_left_ > 0) {
      at = copy_match(out, at);
    } else if (phase_ == Phase::BlockStart) {
      start_block();
    } else if (phase_ == Phase::Stored) {
      at = copy_stored(out, at);
    } else {
      at = decode_coded(out, at);
    }
  }
  remember(out.first(at));
  return at;
}

void RawInflater::start_block() {
  phase_ = Phase::Ended;
  if (final_block_ || !fill(3)) return;
  final_block_ = take(1) == 1;
  const std::uint32_t type = take(2);
  if (type == 0) {
    take(bit_count_ % 8);
    if (!fill(32)) return;
    const std::uint32_t length = take(16), check = take(16);
    if (length != (check ^ 0xFFFF)) return;
    // The bytes held past the lengths are read again as stored data.
    in_at_ -= bit_count_ / 8;
    bit_buffer_ = 0;
    bit_count_ = 0;
    stored_left_ = length;
    phase_ = Phase::Stored;
  } else if (type == 1) {
    build_fixed_codes(literals_, distances_);
    phase_ = Phase::Coded;
  } else if (type == 2 && read_code_lengths()) {
    phase_ = Phase::Coded;
  }
}

bool RawInflater::read_code_lengths() {
  if (!fill(14)) return false;
  const std::uint32_t literal_count = take(5) + 257, distance_count = take(5) + 1, length_codes = take(4) + 4;
  if (literal_count > 286 || distance_count > 30) return false;
  std::uint8_t code_lengths[19] = {};
  for (std::uint32_t i = 0; i < length_codes; ++i) {
    if (!fill(3)) return false;
    code_lengths[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(take(3));
  }
  Codes length_code;
  if (!build_codes(code_lengths, Incomplete::Refused, length_code)) return false;

  std::uint8_t lengths[286 + 30] = {};
  const std::uint32_t total = literal_count + distance_count;
  for (std::uint32_t have = 0; have < total;) {
    fill(kMaxCodeBits);
    const std::uint16_t entry = length_code.entries[bit_buffer_ & ((1U << length_code.bits) - 1)];
    const unsigned bits = entry & 15U, symbol = entry >> 4;
    if (bits == 0 || bits > bit_count_) return false;
    take(bits);
    if (symbol < 16) {
      lengths[have++] = static_cast<std::uint8_t>(symbol);
      continue;
    }
    const unsigned extra = symbol == 16 ? 2 : symbol == 17 ? 3 : 7;
    if (bit_count_ < extra || (symbol == 16 && have == 0)) return false;
    const std::uint32_t repeat = take(extra) + (symbol == 18 ? 11 : 3);
    const std::uint8_t value = symbol == 16 ? lengths[have - 1] : 0;
    if (have + repeat > total) return false;
    std::fill_n(lengths + have, repeat, value);
    have += repeat;
  }
  if (lengths[256] == 0) return false;
  return build_codes({lengths, literal_count}, Incomplete::OneCodeOfOneBit, literals_) &&
         build_codes({lengths + literal_count, distance_count}, Incomplete::OneCodeOfOneBit, distances_);
}

std::size_t RawInflater::copy_stored(std::span<std::uint8_t> out, std::size_t at) {
  const std::size_t count = std::min({stored_left_, out.size() - at, in_.size() - in_at_});
  std::memcpy(out.data() + at, in_.data() + in_at_, count);
  in_at_ += count;
  stored_left_ -= count;
  if (stored_left_ == 0) {
    phase_ = Phase::BlockStart;
  } else if (in_at_ == in_.size()) {
    phase_ = Phase::Ended;
  }
  return at + count;
}

std::size_t RawInflater::decode_coded(std::span<std::uint8_t> out, std::size_t at) {
  const std::uint16_t* literals = literals_.entries.data();
  const std::uint16_t* distances = distances_.entries.data();
  const std::uint64_t literal_mask = (std::uint64_t{1} << literals_.bits) - 1;
  const std::uint64_t distance_mask = (std::uint64_t{1} << distances_.bits) - 1;
  std::uint8_t* bytes = out.data();
  while (at < out.size()) {
    // One fill holds a whole symbol: 15 + 5 bits of length and 15 + 13 of distance.
    fill(48);
    const std::uint16_t entry = literals[bit_buffer_ & literal_mask];
    const unsigned bits = entry & 15U, symbol = entry >> 4;
    if (bits == 0 || bits > bit_count_) break;
    take(bits);
    if (symbol < 256) {
      bytes[at++] = static_cast<std::uint8_t>(symbol);
      continue;
    }
    if (symbol == 256) {
      phase_ = Phase::BlockStart;
      return at;
    }
    if (symbol > 285) break;
    const unsigned extra = kLengthExtra[symbol - 257];
    if (bit_count_ < extra) break;
    const std::size_t length = kLengthBase[symbol - 257] + take(extra);
    const std::uint16_t distance_entry = distances[bit_buffer_ & distance_mask];
    const unsigned distance_bits = distance_entry & 15U, distance_symbol = distance_entry >> 4;
    if (distance_bits == 0 || distance_bits > bit_count_) break;
    take(distance_bits);
    if (distance_symbol > 29 || bit_count_ < kDistanceExtra[distance_symbol]) break;
    const std::size_t distance = kDistanceBase[distance_symbol] + take(kDistanceExtra[distance_symbol]);
    if (distance > produced_ + at) break;  // before the first byte
    match_left_ = length;
    match_distance_ = distance;
    at = copy_match(out, at);
  }
  if (at < out.size()) phase_ = Phase::Ended;
  return at;
}

std::size_t RawInflater::copy_match(std::span<std::uint8_t> out, std::size_t at) {
  const std::size_t count = std::min(match_left_, out.size() - at);
  match_left_ -= count;
  if (match_distance_ <= at) {
    copy_overlapping(out.data() + at, match_distance_, count);
    return at + count;
  }
  // The match starts in what earlier reads produced.
  for (std::size_t i = 0; i < count; ++i, ++at) {
    out[at] = at >= match_distance_ ? out[at - match_distance_]
                                    : window_[(produced_ + at - match_distance_) & kWindowMask];
  }
  return at;
}

void RawInflater::remember(std::span<const std::uint8_t> produced) {
  const std::size_t keep = std::min(produced.size(), window_.size());
  const std::uint8_t* from = produced.data() + produced.size() - keep;
  std::uint64_t position = produced_ + produced.size() - keep;
  for (std::size_t done = 0; done < keep;) {
    const std::size_t slot = position & kWindowMask;
    const std::size_t run = std::min(keep - done, window_.size() - slot);
    std::memcpy(window_.data() + slot, from + done, run);
    done += run;
    position += run;
  }
  produced_ += produced.size();
}

}  // namespace tavro::pdf_reader
