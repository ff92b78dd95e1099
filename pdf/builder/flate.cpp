#include "pdf/builder/flate.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>

#include "core/support/byte_view.hpp"
#include "core/zip/whole_deflate.hpp"

namespace tavro::pdf {
namespace {

// Drawings are long runs of similar operators: the fastest level gives nearly the size of the
// default in a fraction of its time.
constexpr int kCompressionLevel = 1;
// Up to this many bytes are joined and compressed in one call of libdeflate, about twice as fast as
// zlib, which holds its input and output once more; larger ones (images) go through zlib's stream.
constexpr std::size_t kWholeBytes = 16 << 20;

// Pieces are joined first unless one alone holds all the bytes.
std::optional<std::string> compress_whole(std::initializer_list<std::string_view> pieces, std::size_t total) {
  std::string joined;
  const auto whole = std::find_if(pieces.begin(), pieces.end(), [total](std::string_view p) { return p.size() == total; });
  std::string_view input = whole != pieces.end() ? *whole : std::string_view();
  if (whole == pieces.end()) {
    joined.reserve(total);
    for (std::string_view piece : pieces) joined += piece;
    input = joined;
  }
  const auto out = zlib_compress_whole(bytes_of(input), kCompressionLevel);
  if (!out) return std::nullopt;
  return std::string(out->begin(), out->end());
}

std::optional<std::string> compress_streamed(std::initializer_list<std::string_view> pieces, std::size_t total) {
  z_stream stream{};
  if (deflateInit(&stream, kCompressionLevel) != Z_OK) return std::nullopt;
  std::string out;
  // Reserved, not filled: only the memory the output reaches is touched.
  out.reserve(deflateBound(&stream, static_cast<uLong>(total)));
  std::array<Bytef, 1 << 16> buffer;
  int status = Z_OK;
  std::size_t left = pieces.size();
  for (std::string_view piece : pieces) {
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
    stream.avail_in = static_cast<uInt>(piece.size());
    const int flush = --left == 0 ? Z_FINISH : Z_NO_FLUSH;
    do {
      stream.next_out = buffer.data();
      stream.avail_out = static_cast<uInt>(buffer.size());
      status = deflate(&stream, flush);
      if (status == Z_STREAM_ERROR) break;
      out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - stream.avail_out);
    } while (stream.avail_out == 0);
    if (status == Z_STREAM_ERROR) break;
  }
  deflateEnd(&stream);
  if (status != Z_STREAM_END) return std::nullopt;
  return out;
}

}  // namespace

std::optional<std::string> flate_compress(std::initializer_list<std::string_view> pieces) {
  std::size_t total = 0;
  for (std::string_view piece : pieces) total += piece.size();
  return total <= kWholeBytes ? compress_whole(pieces, total) : compress_streamed(pieces, total);
}

}  // namespace tavro::pdf
