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

struct FlateStream::State {
  z_stream stream{};
  bool ok = false;
  std::string out;

  // Runs deflate over the pending input with that flush mode, collecting the output.
  bool pump(int flush) {
    std::array<Bytef, 1 << 16> chunk;
    int status = Z_OK;
    do {
      stream.next_out = chunk.data();
      stream.avail_out = static_cast<uInt>(chunk.size());
      status = deflate(&stream, flush);
      if (status == Z_STREAM_ERROR) return false;
      out.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - stream.avail_out);
    } while (stream.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
    return true;
  }
};

FlateStream::FlateStream() : state_(std::make_unique<State>()) {
  state_->ok = deflateInit(&state_->stream, kCompressionLevel) == Z_OK;
}

FlateStream::~FlateStream() {
  if (state_->ok) deflateEnd(&state_->stream);
}

bool FlateStream::append(std::string_view piece) {
  if (!state_->ok) return false;
  state_->stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
  state_->stream.avail_in = static_cast<uInt>(piece.size());
  try {
    state_->ok = state_->pump(Z_NO_FLUSH);
  } catch (const std::bad_alloc&) {
    state_->ok = false;
  }
  return state_->ok;
}

std::optional<std::string> FlateStream::finish() {
  if (!state_->ok) return std::nullopt;
  state_->stream.avail_in = 0;
  try {
    state_->ok = state_->pump(Z_FINISH);
  } catch (const std::bad_alloc&) {
    state_->ok = false;
  }
  if (!state_->ok) return std::nullopt;
  return std::move(state_->out);
}

}  // namespace tavro::pdf
