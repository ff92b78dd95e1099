#include "pdf-reader/image/plain_flate.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/zip/whole_deflate.hpp"
#include "pdf-reader/image/image_xobject.hpp"
#include "pdf-reader/image/raw_inflate.hpp"

namespace tavro::pdf_reader {
namespace {

bool is_plain_flate(const PdfFile& file, const PdfObject& stream) {
  if (stream.get("/DecodeParms") || stream.get("/DP")) return false;
  const std::vector<std::string> filters = image_filters(file, stream);
  return filters.size() == 1 && (filters[0] == "FlateDecode" || filters[0] == "Fl");
}

// Deflate's stored blocks add 5 bytes to each 65,535, zlib 6 in all: stored data past this holds more.
std::size_t max_stored_bytes(std::size_t decoded_bytes) { return decoded_bytes + decoded_bytes / 8192 + 1024; }

}  // namespace

std::optional<std::vector<std::uint8_t>> inflate_plain_flate(const PdfFile& file, const PdfObject& stream,
                                                             std::size_t bytes) {
  if (!is_plain_flate(file, stream)) return std::nullopt;
  auto stored = file.stored_stream(stream, max_stored_bytes(bytes));
  if (!stored) return std::nullopt;
  return zlib_inflate_whole(*stored, bytes);
}

namespace {

// Decoded bytes pass from the inflating thread to the one asking in blocks of this size, at most
// kBlocksAhead of them waiting at a time.
constexpr std::size_t kBlockBytes = std::size_t{4} << 20;
constexpr std::size_t kBlocksAhead = 3;
// Stored data is copied out of the file to be inflated on the other thread only up to this size;
// larger streams are left to the reader, which decodes them where they lie.
constexpr std::size_t kMaxStoredCopy = std::size_t{64} << 20;

struct Block {
  std::vector<std::uint8_t> bytes;  // kBlockBytes long, size of them filled
  std::size_t size = 0;
  bool last = false;  // the decoding ended with it
};

// What the inflating thread hands over, in order, and the blocks the taker is done with, to be
// filled again; the inflating stops when the taker wants no more.
class BlockQueue {
 public:
  std::vector<std::uint8_t> empty_block() {
    std::lock_guard lock(mutex_);
    if (spares_.empty()) return std::vector<std::uint8_t>(kBlockBytes);
    std::vector<std::uint8_t> bytes = std::move(spares_.back());
    spares_.pop_back();
    return bytes;
  }
  void give_back(std::vector<std::uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    spares_.push_back(std::move(bytes));
  }
  // False once the taker wants no more.
  bool put(Block block) {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] { return stopped_ || blocks_.size() < kBlocksAhead; });
    if (stopped_) return false;
    blocks_.push_back(std::move(block));
    ready_.notify_one();
    return true;
  }
  Block take() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return !blocks_.empty() || ended_; });
    if (blocks_.empty()) return Block{{}, 0, true};
    Block block = std::move(blocks_.front());
    blocks_.pop_front();
    room_.notify_one();
    return block;
  }
  void stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    room_.notify_one();
  }
  // The inflating ends with no block more (memory ran out): the taker gets an empty last block. Takes
  // no memory.
  void end() {
    std::lock_guard lock(mutex_);
    ended_ = true;
    ready_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_, room_;
  std::deque<Block> blocks_;
  std::vector<std::vector<std::uint8_t>> spares_;
  bool stopped_ = false;
  bool ended_ = false;
};

// Inflates the raw deflate data after the zlib header into blocks, the last one marked. The stream's
// end, damage and the data running out all end it, as each ends the reader's own decoding without
// failing it; nor does the reader check the sum after the data.
void inflate_blocks(std::span<const std::uint8_t> deflated, BlockQueue& queue) {
  RawInflater inflater(deflated);
  for (;;) {
    Block block{queue.empty_block(), 0, false};
    block.size = inflater.read(block.bytes);
    block.last = block.size < block.bytes.size();
    const bool last = block.last;
    if (!queue.put(std::move(block)) || last) return;
  }
}

}  // namespace

std::optional<Result<Unit, StreamFailure>> inflate_plain_flate_into(const PdfFile& file, const PdfObject& stream,
                                                                    std::size_t max_bytes, const StreamPieces& pieces) {
  if (!is_plain_flate(file, stream)) return std::nullopt;
  auto stored = file.stored_stream(stream, std::min(max_stored_bytes(max_bytes), kMaxStoredCopy));
  if (!stored) return std::nullopt;
  // The zlib header: deflate with a window of at most 32 KiB, no preset dictionary, its check sum right.
  const std::span<const std::uint8_t> data = *stored;
  if (data.size() < 2 || (data[0] & 0x0F) != 8 || (data[0] >> 4) > 7 || (data[1] & 0x20) != 0 ||
      (data[0] * 256 + data[1]) % 31 != 0) {
    return fail(StreamFailure{StreamFailure::Kind::Undecodable, "damaged stream data"});
  }
  const std::span<const std::uint8_t> deflated = data.subspan(2);

  BlockQueue queue;
  std::jthread inflating;
  try {
    inflating = std::jthread([&] {
      try {
        inflate_blocks(deflated, queue);
      } catch (const std::bad_alloc&) {
        queue.end();
      }
    });
  } catch (const std::system_error&) {
    return std::nullopt;  // no thread to be had: the reader decodes it
  }
  // However this thread leaves (done, declined, an exception), the inflating thread is let go before
  // it is joined.
  struct StopOnLeaving {
    BlockQueue& queue;
    ~StopOnLeaving() { queue.stop(); }
  } stop_on_leaving{queue};
  std::size_t handed = 0;
  for (;;) {
    Block block = queue.take();
    const std::size_t kept = std::min(block.size, max_bytes - handed);
    const bool wanted = kept == 0 || pieces({block.bytes.data(), kept});
    handed += kept;
    // Bytes past max_bytes are dropped with the rest of the stream, as is all after pieces declines.
    if (!wanted || kept < block.size) return Unit{};
    if (block.last) return Unit{};
    queue.give_back(std::move(block.bytes));
  }
}

}  // namespace tavro::pdf_reader
