#include "pdf/builder/flate.hpp"

#include <zlib.h>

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
  std::string out(deflateBound(&stream, total) + 64, '\0');
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  int status = Z_OK;
  std::size_t left = pieces.size();
  for (std::string_view piece : pieces) {
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
    stream.avail_in = static_cast<uInt>(piece.size());
    status = deflate(&stream, --left == 0 ? Z_FINISH : Z_NO_FLUSH);
    if (status == Z_STREAM_ERROR) break;
  }
  const std::size_t size = stream.total_out;
  deflateEnd(&stream);
  if (status != Z_STREAM_END) return std::nullopt;
  out.resize(size);
  return out;
}

}  // namespace tavro::pdf
