/*
 * Holds the plain Flate inflater to the results of the reader's own decoder, on streams that are
 * whole, limited, cut or damaged. stream_file wraps the data in a small PDF, and gather runs the
 * inflater on it and collects the pieces it hands over. The other cases check that a taker can end
 * the work early, by its answer or by throwing, and that streams with other filters or with
 * parameters are declined.
 */
#include "pdf-reader/image/plain_flate.hpp"

#include <new>

#include <gtest/gtest.h>

#include "pdf_test_support.hpp"

namespace tavro::pdf_reader {
namespace {

using fixtures::flate_compress;
using Bytes = std::vector<std::uint8_t>;

// Bytes that fill several of the blocks handed between threads, not all alike.
std::string samples(std::size_t size) {
  // The i * 7 part repeats every 256 bytes, and i / 4099 shifts it by one every 4099, so blocks
  // swapped or lost are likely to show. Byte 4099 is 22, where the first part alone gives 21.
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 7 + i / 4099) & 0xFF);
  return out;
}

// Object 1 is the stream, entries (without Length) and data as given.
testing::LoadedPdf stream_file(const std::string& entries, const std::string& data) {
  // Objects are numbered as they are added, so the stream is 1 and the catalog 2, which the
  // trailer's Root relies on.
  fixtures::PdfFileBuilder builder;
  builder.add_stream(entries, data);
  builder.add("<< /Type /Catalog >>");
  builder.set_trailer("/Root 2 0 R");
  return testing::load_pdf(builder.build());
}

struct Gathered {
  std::optional<bool> ok;  // nothing: left to the reader
  Bytes bytes;
};

// The taker asks for more until stop_after bytes are in, and the piece that reaches the mark is
// kept whole. With the default it does not stop by itself.
Gathered gather(const testing::LoadedPdf& pdf, std::size_t max_bytes, std::size_t stop_after = SIZE_MAX) {
  auto stream = pdf.file->lookup({1, 0});
  EXPECT_TRUE(stream);
  Gathered gathered;
  const auto done = inflate_plain_flate_into(*pdf.file, *stream, max_bytes, [&](std::span<const std::uint8_t> piece) {
    gathered.bytes.insert(gathered.bytes.end(), piece.begin(), piece.end());
    return gathered.bytes.size() < stop_after;
  });
  // An empty result means the stream was declined and must stay distinct from a decoding failure,
  // which sets ok to false.
  if (done) gathered.ok = static_cast<bool>(*done);
  return gathered;
}

TEST(PlainFlate, InflatesAsTheReaderDoes) {
  const std::string data = samples(9'500'000);
  const std::string deflated = flate_compress(data);
  std::string wrong_sum = deflated;
  // A zlib stream ends with its checksum, so this leaves the compressed data itself intact.
  wrong_sum.back() ^= 1;
  std::string damaged = deflated;
  damaged[damaged.size() / 2] ^= 0x55;
  const struct {
    const char* what;
    std::string entries, data;
    std::size_t max_bytes;
  } cases[] = {
      {"whole", "/Filter /FlateDecode", deflated, data.size()},
      {"short name, room to spare", "/Filter [/Fl]", deflated, data.size() + 100},
      {"first bytes only", "/Filter /FlateDecode", deflated, 5'000'001},
      {"cut short", "/Filter /FlateDecode", deflated.substr(0, deflated.size() / 3), data.size()},
      {"wrong checksum", "/Filter /FlateDecode", wrong_sum, data.size()},
      {"damaged", "/Filter /FlateDecode", damaged, data.size()},
      {"not zlib", "/Filter /FlateDecode", "plain words", data.size()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto pdf = stream_file(c.entries, c.data);
    auto stream = pdf.file->lookup({1, 0});
    ASSERT_TRUE(stream);
    Gathered expected;
    // The reader gets the same limit, so both sides should end at the same byte.
    const auto read = pdf.file->decode_prefix_into(*stream, c.max_bytes, [&](std::span<const std::uint8_t> piece) {
      expected.bytes.insert(expected.bytes.end(), piece.begin(), piece.end());
      return true;
    });
    const Gathered got = gather(pdf, c.max_bytes);
    // Even damaged data must be accepted for decoding here, since the choice to decline rests on
    // the stream's entries.
    ASSERT_TRUE(got.ok.has_value());
    EXPECT_EQ(*got.ok, static_cast<bool>(read));
    // Where both decode, the same bytes, at most max_bytes of them: a cut or damaged stream yields what
    // came before the cut or the damage, a wrong checksum is let pass.
    if (*got.ok && read) {
      EXPECT_TRUE(got.bytes == expected.bytes);
    }
    EXPECT_LE(got.bytes.size(), c.max_bytes);
  }
}

TEST(PlainFlate, StopsWhenThePiecesWantNoMore) {
  const std::string data = samples(20'000'000);
  const auto pdf = stream_file("/Filter /FlateDecode", flate_compress(data));
  // With a mark of 1 the first piece is also the last. Stopping by choice counts as success, and
  // what arrived must be a true beginning of the data.
  const Gathered got = gather(pdf, data.size(), 1);
  ASSERT_TRUE(got.ok.value_or(false));
  EXPECT_LT(got.bytes.size(), data.size());
  EXPECT_EQ(std::string(got.bytes.begin(), got.bytes.end()), data.substr(0, got.bytes.size()));
  // A taker that throws lets the inflating thread go, with blocks still to come, and the call ends.
  auto stream = pdf.file->lookup({1, 0});
  EXPECT_THROW(inflate_plain_flate_into(*pdf.file, *stream, data.size(),
                                        [](std::span<const std::uint8_t>) -> bool { throw std::bad_alloc(); }),
               std::bad_alloc);
}

TEST(PlainFlate, OtherStreamsAreLeftToTheReader) {
  const std::string deflated = flate_compress("abc");
  const std::pair<const char*, std::string> cases[] = {
      {"parameters", "/Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 1 >>"},
      {"two filters", "/Filter [/ASCIIHexDecode /FlateDecode]"},
      {"no filter", ""},
  };
  for (const auto& [what, entries] : cases) {
    SCOPED_TRACE(what);
    const auto pdf = stream_file(entries, deflated);
    // The limit of 3 is exactly the length of abc, so it is the entries that cause the refusal,
    // not the size.
    EXPECT_FALSE(gather(pdf, 3).ok.has_value());
    auto stream = pdf.file->lookup({1, 0});
    EXPECT_FALSE(inflate_plain_flate(*pdf.file, *stream, 3));
  }
  const auto plain = stream_file("/Filter /FlateDecode", deflated);
  EXPECT_EQ(inflate_plain_flate(*plain.file, *plain.file->lookup({1, 0}), 3), (Bytes{'a', 'b', 'c'}));
  EXPECT_FALSE(inflate_plain_flate(*plain.file, *plain.file->lookup({1, 0}), 4));  // fewer than asked: the reader's
}

}  // namespace
}  // namespace tavro::pdf_reader
