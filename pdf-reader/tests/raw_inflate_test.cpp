#include "pdf-reader/image/raw_inflate.hpp"

#include <zlib.h>

#include <algorithm>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace tavro::pdf_reader {
namespace {

using Bytes = std::vector<std::uint8_t>;

// What zlib makes of raw deflate data: every byte until it stops (the end, damage or no more data).
Bytes zlib_inflated(const Bytes& deflated) {
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
  z.next_in = const_cast<Bytef*>(deflated.data());
  z.avail_in = static_cast<uInt>(deflated.size());
  Bytes out;
  int status = Z_OK;
  while (status == Z_OK) {
    std::uint8_t piece[65536];
    z.next_out = piece;
    z.avail_out = sizeof piece;
    status = inflate(&z, Z_NO_FLUSH);
    out.insert(out.end(), piece, piece + (sizeof piece - z.avail_out));
  }
  inflateEnd(&z);
  return out;
}

Bytes raw_inflated(const Bytes& deflated, std::size_t piece_size) {
  RawInflater inflater(deflated);
  Bytes out;
  for (;;) {
    const std::size_t kept = out.size();
    out.resize(kept + piece_size);
    const std::size_t got = inflater.read(std::span(out).subspan(kept));
    out.resize(kept + got);
    if (got < piece_size) return out;
  }
}

Bytes deflated(const Bytes& data, int level, int strategy) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy), Z_OK);
  Bytes out(deflateBound(&z, data.size()));
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Text-like bytes with repeats near and far, runs of one byte and of short patterns (as a flat RGB
// image gives), and stretches that do not compress.
Bytes mixed_data(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bytes out;
  while (out.size() < size) {
    switch (random() % 4) {
      case 0:
        for (int i = 0; i < 300; ++i) out.push_back(static_cast<std::uint8_t>('a' + random() % 6));
        break;
      case 1:
        out.insert(out.end(), 1 + random() % 5000, static_cast<std::uint8_t>(random()));
        break;
      case 2: {
        const std::size_t period = 1 + random() % 20;
        for (std::size_t i = 0, n = 1 + random() % 9000; i < n; ++i) {
          out.push_back(static_cast<std::uint8_t>(10 + i % period));
        }
        break;
      }
      default:
        if (out.size() > 40000) {
          const std::size_t from = out.size() - 1 - random() % 32000;
          for (std::size_t i = 0; i < 700; ++i) out.push_back(out[from + i]);
        }
        break;
    }
  }
  out.resize(size);
  return out;
}

TEST(RawInflate, GivesZlibsBytesForEveryKindOfBlock) {
  const Bytes data = mixed_data(3'000'000, 1);
  const struct {
    const char* what;
    int level, strategy;
  } kinds[] = {
      {"stored", 0, Z_DEFAULT_STRATEGY}, {"fast", 1, Z_DEFAULT_STRATEGY}, {"default", 6, Z_DEFAULT_STRATEGY},
      {"best", 9, Z_DEFAULT_STRATEGY},   {"fixed codes", 6, Z_FIXED},     {"literals only", 6, Z_HUFFMAN_ONLY},
      {"runs", 6, Z_RLE},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.what);
    const Bytes stream = deflated(data, kind.level, kind.strategy);
    // Pieces split matches, stored blocks and far references across reads.
    for (std::size_t piece : {std::size_t{4} << 20, std::size_t{65'521}, std::size_t{4'099}}) {
      EXPECT_TRUE(raw_inflated(stream, piece) == data) << piece;
    }
  }
}

// Deflate bits as written: fields from the low bit up, codes from their first bit.
class BitWriter {
 public:
  void field(std::uint32_t value, unsigned bits) {
    for (unsigned i = 0; i < bits; ++i) bit((value >> i) & 1U);
  }
  void code(std::uint32_t value, unsigned bits) {
    for (unsigned i = bits; i-- > 0;) bit((value >> i) & 1U);
  }
  Bytes bytes() const { return bytes_; }

 private:
  void bit(std::uint32_t value) {
    if (count_ % 8 == 0) bytes_.push_back(0);
    bytes_.back() |= static_cast<std::uint8_t>(value << (count_ % 8));
    ++count_;
  }
  Bytes bytes_;
  unsigned count_ = 0;
};

// One dynamic block coding 'A' (1 bit), end (2 bits) and length 3 (2 bits), with a distance code of
// one symbol and the given length, and the data 'A', a match of the given distance code, end.
Bytes lone_distance_code_block(unsigned distance_length, std::uint32_t distance_code) {
  BitWriter out;
  out.field(1, 1);   // final
  out.field(2, 2);   // dynamic codes
  out.field(1, 5);   // 258 literal and length codes
  out.field(0, 5);   // 1 distance code
  out.field(14, 4);  // 18 code length codes: 18 of one bit, 1 and 2 of two bits
  const unsigned code_lengths[18] = {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2};
  for (unsigned length : code_lengths) out.field(length, 3);
  const auto zeros = [&](unsigned count) {
    out.code(0, 1);
    out.field(count - 11, 7);
  };
  const auto length = [&](unsigned value) { out.code(value == 1 ? 2 : 3, 2); };
  zeros(65);
  length(1);  // 'A'
  zeros(138);
  zeros(52);
  length(2);  // end of block
  length(2);  // length 3
  length(distance_length);
  out.code(0, 1);  // 'A'
  out.code(3, 2);  // length 3
  out.code(distance_code, distance_length);
  out.code(2, 2);  // end of block
  return out.bytes();
}

// Cut data gives zlib's bytes; damaged data ends where the inflater finds the damage, which can be a
// little before or after zlib finds it, but never gives bytes other than zlib's: truncated at every
// point, a bit flipped at every byte, random bytes for headers and tables that make no sense, and
// blocks whose one distance code is incomplete, which zlib takes only as one code of one bit.
TEST(RawInflate, CutDataEndsAsInZlibAndDamageGivesNoOtherBytes) {
  struct Input {
    std::string what;
    Bytes bytes;
    bool cut_only;
  };
  std::vector<Input> inputs;
  const Bytes data = mixed_data(60'000, 2);
  for (int strategy : {Z_DEFAULT_STRATEGY, Z_FIXED}) {
    const Bytes stream = deflated(data, 6, strategy);
    for (std::size_t cut = 0; cut < stream.size(); cut += 1 + cut / 50) {
      inputs.push_back({"cut at " + std::to_string(cut), Bytes(stream.begin(), stream.begin() + cut), true});
    }
    for (std::size_t at = 0; at < stream.size(); at += 1 + at / 40) {
      Bytes damaged = stream;
      damaged[at] ^= static_cast<std::uint8_t>(1U << (at % 8));
      inputs.push_back({"bit flipped at " + std::to_string(at), damaged, false});
    }
  }
  const Bytes stored = deflated(data, 0, Z_DEFAULT_STRATEGY);
  for (std::size_t cut : {std::size_t{1}, std::size_t{3}, std::size_t{5}, std::size_t{100}, stored.size() / 2}) {
    inputs.push_back({"stored, cut at " + std::to_string(cut), Bytes(stored.begin(), stored.begin() + cut), true});
  }
  std::mt19937 random(3);
  for (int i = 0; i < 3000; ++i) {
    Bytes noise(1 + random() % 300);
    for (auto& byte : noise) byte = static_cast<std::uint8_t>(random());
    inputs.push_back({"noise " + std::to_string(i), noise, false});
  }
  inputs.push_back({"nothing", Bytes{}, true});
  inputs.push_back({"lone distance code of one bit, used", lone_distance_code_block(1, 0), false});
  inputs.push_back({"lone distance code of one bit, the unused half", lone_distance_code_block(1, 1), false});
  inputs.push_back({"lone distance code of two bits", lone_distance_code_block(2, 0), false});
  for (const auto& [what, input, cut_only] : inputs) {
    const Bytes expected = zlib_inflated(input);
    const Bytes got = raw_inflated(input, 1000);
    if (cut_only) {
      ASSERT_TRUE(got == expected) << what << ": " << expected.size() << " bytes from zlib, " << got.size();
    } else {
      const std::size_t common = std::min(got.size(), expected.size());
      ASSERT_TRUE(std::equal(got.begin(), got.begin() + common, expected.begin())) << what;
    }
  }
}

}  // namespace
}  // namespace tavro::pdf_reader
