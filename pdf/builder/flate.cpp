#include "pdf/builder/flate.hpp"

#include <zlib.h>

#include <array>

namespace tavro::pdf {
namespace {

// Drawings are long runs of similar operators: the fastest level gives nearly the size of the
// default in a fraction of its time.
constexpr int kCompressionLevel = 1;

}  // namespace

std::optional<std::string> flate_compress(std::initializer_list<std::string_view> pieces) {
  z_stream stream{};
  if (deflateInit(&stream, kCompressionLevel) != Z_OK) return std::nullopt;
  uLong total = 0;
  for (std::string_view piece : pieces) total += static_cast<uLong>(piece.size());
  std::string out;
  // Reserved, not filled: only the memory the output reaches is touched.
  out.reserve(deflateBound(&stream, total));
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

}  // namespace tavro::pdf
