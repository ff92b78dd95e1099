/*
 * Compresses a large buffer in parallel and joins the results into one raw deflate stream with one
 * CRC-32. deflate_pieces cuts the input into ranges, deflate_piece turns each into bytes and a
 * checksum in its own Piece, and a serial pass then appends them in index order. The tasks share
 * only the input, which they read, and one failed piece makes the joined result's ok false.
 */
#include "core/zip/deflate_pieces.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>

#include <tbb/parallel_for.h>

#include "core/zip/zip_crc.hpp"

namespace tavro {
namespace {

constexpr std::size_t kWindowBytes = 32 * 1024;

struct Piece {
  std::vector<std::uint8_t> data;
  std::uint32_t crc = 0;
  bool ok = false;
};

Piece deflate_piece(std::span<const std::uint8_t> dictionary, std::span<const std::uint8_t> input, int level,
                    int memory_level, bool last) {
  Piece piece;
  piece.crc = zip_crc32(input);
  z_stream stream{};
  // Negative window bits ask zlib for raw deflate: a header or trailer around each piece would
  // break the joined stream.
  if (deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, memory_level, Z_DEFAULT_STRATEGY) != Z_OK) return piece;
  bool ok = dictionary.empty() ||
            deflateSetDictionary(&stream, dictionary.data(), static_cast<uInt>(dictionary.size())) == Z_OK;
  piece.data.resize(deflateBound(&stream, static_cast<uLong>(input.size())) + 16);
  stream.next_in = const_cast<Bytef*>(input.data());
  stream.avail_in = static_cast<uInt>(input.size());
  stream.next_out = piece.data.data();
  stream.avail_out = static_cast<uInt>(piece.data.size());
  const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
  // The bound leaves room for the whole piece and its flush marker: one call does it.
  const int status = ok ? deflate(&stream, flush) : Z_STREAM_ERROR;
  // A sync flush succeeds with Z_OK, while only Z_STREAM_END shows that the final block was
  // written.
  ok = ok && stream.avail_in == 0 && (last ? status == Z_STREAM_END : status == Z_OK);
  piece.data.resize(piece.data.size() - stream.avail_out);
  deflateEnd(&stream);
  piece.ok = ok;
  return piece;
}

}  // namespace

DeflatedPieces deflate_pieces(std::span<const std::uint8_t> buffer, std::size_t from, int level, int memory_level,
                              bool last) {
  // from must not exceed buffer.size(), or this unsigned difference wraps.
  const std::size_t length = buffer.size() - from;
  // Rounded up, so 2.5 MiB gives 3 pieces; an empty input still gives 1, which writes the stream's
  // end when last is set.
  const std::size_t count = std::max<std::size_t>(1, (length + kDeflatePieceBytes - 1) / kDeflatePieceBytes);
  std::vector<Piece> pieces(count);
  tbb::parallel_for(std::size_t{0}, count, [&](std::size_t index) {
    const std::size_t begin = from + index * kDeflatePieceBytes;
    const std::size_t end = std::min(buffer.size(), begin + kDeflatePieceBytes);
    // With from at 1000, piece 0 gets a dictionary of 1000 bytes and piece 1 the full 32768.
    const std::size_t window = std::min(begin, kWindowBytes);
    try {
      pieces[index] = deflate_piece(buffer.subspan(begin - window, window), buffer.subspan(begin, end - begin), level,
                                    memory_level, last && index + 1 == count);
    } catch (const std::bad_alloc&) {
      pieces[index].ok = false;
    }
  });
  DeflatedPieces joined;
  std::size_t size = 0;
  for (const Piece& piece : pieces) size += piece.data.size();
  joined.data.reserve(size);
  for (std::size_t index = 0; index < count; ++index) {
    const Piece& piece = pieces[index];
    joined.ok = joined.ok && piece.ok;
    joined.data.insert(joined.data.end(), piece.data.begin(), piece.data.end());
    const std::size_t begin = from + index * kDeflatePieceBytes;
    const std::size_t piece_length = std::min(buffer.size(), begin + kDeflatePieceBytes) - begin;
    // crc32_combine needs the uncompressed length of the part being added, so it comes from the
    // input range and not from piece.data.
    joined.crc = static_cast<std::uint32_t>(crc32_combine(joined.crc, piece.crc, static_cast<z_off_t>(piece_length)));
  }
  return joined;
}

}  // namespace tavro
