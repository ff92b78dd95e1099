/*
 * Inflates zlib or raw deflate data into one growing buffer, for callers that try many starting
 * points. Each attempt resets the stream, then alternates between feeding input and making room
 * for output until the stream ends, the limit is reached, the input runs out or an error occurs.
 * The buffer survives between attempts, so an output view must be used before the next one.
 */
#include "core/dwf/stream_inflater.hpp"

#include <algorithm>
#include <limits>

namespace tavro::dwf {
namespace {

// First size of the output buffer; it doubles from here as an attempt needs more.
constexpr std::size_t kInitialOutput = 64 * 1024;
// zlib counts in 32-bit units; longer input is fed in pieces of this size.
constexpr std::size_t kMaxFeed = std::numeric_limits<uInt>::max();
constexpr int kZlibWindow = 15;
// A negative window size tells zlib to expect no header or checksum.
constexpr int kRawWindow = -15;

}  // namespace

// For 78 9C the low four bits are 8, and 0x789C is 30876, which is 31 times 996.
bool looks_like_zlib_header(std::uint8_t first, std::uint8_t second) {
  return (first & 0x0F) == 8 && ((first << 8) | second) % 31 == 0;
}

StreamInflater::StreamInflater() { ready_ = inflateInit2(&stream_, kZlibWindow) == Z_OK; }

StreamInflater::~StreamInflater() {
  if (ready_) inflateEnd(&stream_);
}

bool StreamInflater::grow(std::size_t capacity) {
  auto* larger = static_cast<std::uint8_t*>(std::realloc(buffer_.get(), capacity));
  if (larger == nullptr) return false;
  // realloc has already disposed of the old block, so it must be let go without being freed. On
  // failure the old block stays valid and owned.
  buffer_.release();
  buffer_.reset(larger);
  capacity_ = capacity;
  return true;
}

InflateOutcome StreamInflater::inflate(std::span<const std::uint8_t> input, InflateFormat format,
                                       std::size_t output_limit) {
  InflateOutcome outcome;
  if (!ready_ || inflateReset2(&stream_, format == InflateFormat::Zlib ? kZlibWindow : kRawWindow) != Z_OK) {
    return outcome;
  }
  std::size_t fed = 0;
  const auto feed = [&] {
    const std::size_t piece = std::min(input.size() - fed, kMaxFeed);
    stream_.next_in = const_cast<Bytef*>(input.data() + fed);
    stream_.avail_in = static_cast<uInt>(piece);
    fed += piece;
  };
  feed();
  std::size_t produced = 0;
  while (true) {
    if (produced == output_limit) {
      outcome.hit_limit = true;
      outcome.decoded = true;
      break;
    }
    // Grows from 64 KiB by doubling, never beyond output_limit.
    if (produced == capacity_ && !grow(std::min(output_limit, std::max(kInitialOutput, capacity_ * 2)))) break;
    // The buffer may be larger than this attempt's limit, left so by an earlier one.
    const std::size_t room = std::min(capacity_, output_limit) - produced;
    stream_.next_out = buffer_.get() + produced;
    stream_.avail_out = static_cast<uInt>(std::min(room, kMaxFeed));
    const uInt out_before = stream_.avail_out;
    const int status = ::inflate(&stream_, Z_NO_FLUSH);
    produced += out_before - stream_.avail_out;
    if (status == Z_STREAM_END) {
      outcome.decoded = true;
      break;
    }
    // Z_BUF_ERROR only means no progress was possible, so the loop goes on to feed or to stop.
    if (status != Z_OK && status != Z_BUF_ERROR) break;  // a decoding error
    if (stream_.avail_in == 0) {
      if (fed == input.size()) {  // the input ended before the stream did: what came out counts
        outcome.decoded = true;
        break;
      }
      feed();
    }
  }
  outcome.produced = produced;
  // Input handed over but not yet taken by zlib is left out.
  outcome.consumed = fed - stream_.avail_in;
  return outcome;
}

}  // namespace tavro::dwf
