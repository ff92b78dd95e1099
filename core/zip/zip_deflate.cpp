/*
 * Turns appended bytes into one raw deflate entry with a running CRC and size. Input first goes
 * through a single zlib stream; once it exceeds kDeflateWholeBytes, start_pieces closes that
 * stream and append_pieces gathers the rest into batches, one deflated by a task while the next
 * fills. take_batch joins the results in input order. The first error stays in failure_, turns
 * later appends into no-ops and comes out of finish, which is called once and last.
 */
#include "core/zip/zip_deflate.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <string>

#include <tbb/task_group.h>

#include "core/zip/deflate_pieces.hpp"
#include "core/zip/zip_crc.hpp"
#include "core/zip/zip_records.hpp"

namespace tavro {
namespace {

using zip_records::kDeflated;

constexpr std::size_t kWindowBytes = 32 * 1024;
constexpr std::size_t kBatchBytes = 16 * kDeflatePieceBytes;

}  // namespace

// Two batches: one filled as bytes come while the one before is deflated.
struct DeflateStream::Pieces {
  std::vector<std::uint8_t> pending;  // the window before the batch, then its bytes
  std::size_t pending_from = 0;
  std::vector<std::uint8_t> running;
  std::size_t running_from = 0;
  DeflatedPieces done;
  tbb::task_group group;

  // The task reads running and writes done, so it has to end before those members go away.
  ~Pieces() { group.wait(); }
};

DeflateStream::DeflateStream(int level, int memory_level)
    : level_(level), memory_level_(memory_level), stream_(std::make_unique<z_stream_s>()) {
  entry_.method = kDeflated;
  if (deflateInit2(stream_.get(), level, Z_DEFLATED, -MAX_WBITS, memory_level, Z_DEFAULT_STRATEGY) != Z_OK) {
    // Cleared so that the destructor does not call deflateEnd on a state that was never set up.
    stream_.reset();
    failure_ = CoreError::zip("nível de compressão deflate inválido: " + std::to_string(level));
  }
}

// zlib's state keeps a pointer back to its z_stream; holding that on the heap keeps its address
// unchanged through a move.
DeflateStream::DeflateStream(DeflateStream&&) noexcept = default;
DeflateStream& DeflateStream::operator=(DeflateStream&&) noexcept = default;

DeflateStream::~DeflateStream() {
  pieces_.reset();
  if (stream_) deflateEnd(stream_.get());
}

bool DeflateStream::deflate_input(int flush) {
  std::array<std::uint8_t, 64 * 1024> chunk;
  int ret = Z_OK;
  do {
    stream_->next_out = chunk.data();
    stream_->avail_out = chunk.size();
    ret = deflate(stream_.get(), flush);
    // Z_BUF_ERROR without Z_FINISH only means there was nothing left to do, as when the previous
    // call filled chunk exactly.
    if (ret == Z_STREAM_ERROR || (ret == Z_BUF_ERROR && flush == Z_FINISH)) return false;
    entry_.data.insert(entry_.data.end(), chunk.data(), chunk.data() + (chunk.size() - stream_->avail_out));
  } while (stream_->avail_out == 0 || (flush == Z_FINISH && ret != Z_STREAM_END));
  return true;
}

void DeflateStream::append(std::span<const std::uint8_t> bytes) {
  if (failure_) return;
  if (pieces_) return append_pieces(bytes);
  // Without pieces_, entry_.size never exceeds kDeflateWholeBytes, so this cannot wrap. With 10
  // MiB taken and 8 MiB arriving, whole is 6 MiB and the other 2 MiB go to pieces; a total of
  // exactly 16 MiB stays in the single stream.
  const std::size_t whole = std::min<std::size_t>(bytes.size(), kDeflateWholeBytes - entry_.size);
  entry_.crc = zip_crc32(bytes.first(whole), entry_.crc);
  entry_.size += whole;
  // zlib counts input in 32-bit units; hand it over in pieces.
  for (std::size_t at = 0; at < whole;) {
    const std::size_t piece = std::min<std::size_t>(whole - at, 1u << 30);
    stream_->next_in = const_cast<Bytef*>(bytes.data() + at);
    stream_->avail_in = static_cast<uInt>(piece);
    at += piece;
    if (!deflate_input(Z_NO_FLUSH)) {
      failure_ = CoreError::zip("falha na compressão deflate");
      return;
    }
  }
  if (whole == bytes.size()) return;
  start_pieces();
  if (!failure_) append_pieces(bytes.subspan(whole));
}

void DeflateStream::start_pieces() {
  if (!deflate_input(Z_SYNC_FLUSH)) {
    failure_ = CoreError::zip("falha na compressão deflate");
    return;
  }
  pieces_ = std::make_unique<Pieces>();
  Pieces& pieces = *pieces_;
  pieces.pending.resize(kWindowBytes);
  uInt window = kWindowBytes;
  // zlib may hand back somewhat less than a full window, so its answer sets the length; the copy
  // has to happen before deflateEnd frees the state.
  deflateGetDictionary(stream_.get(), pieces.pending.data(), &window);
  pieces.pending.resize(window);
  pieces.pending_from = window;
  pieces.pending.reserve(window + kBatchBytes);
  deflateEnd(stream_.get());
  stream_.reset();
}

void DeflateStream::append_pieces(std::span<const std::uint8_t> bytes) {
  Pieces& pieces = *pieces_;
  entry_.size += bytes.size();
  while (!bytes.empty() && !failure_) {
    // The window does not count towards the batch: 32,768 bytes of window plus 1,000 new ones
    // leave room for kBatchBytes - 1,000.
    const std::size_t room = pieces.pending_from + kBatchBytes - pieces.pending.size();
    const std::size_t taken = std::min(room, bytes.size());
    pieces.pending.insert(pieces.pending.end(), bytes.data(), bytes.data() + taken);
    bytes = bytes.subspan(taken);
    if (taken == room) take_batch(false);
  }
}

void DeflateStream::take_batch(bool last) {
  Pieces& pieces = *pieces_;
  // The task uses running and done until it ends; its results are then taken before the swap
  // replaces running, whose length the CRC combination needs.
  pieces.group.wait();
  const std::size_t length = pieces.running.size() - pieces.running_from;
  auto take_done = [&](std::size_t done_length) {
    if (!pieces.done.ok) failure_ = CoreError::zip("falha na compressão deflate");
    entry_.data.insert(entry_.data.end(), pieces.done.data.begin(), pieces.done.data.end());
    entry_.crc = static_cast<std::uint32_t>(crc32_combine(entry_.crc, pieces.done.crc, static_cast<z_off_t>(done_length)));
    pieces.done = {};
  };
  take_done(length);
  if (failure_) return;
  pieces.running.swap(pieces.pending);
  pieces.running_from = pieces.pending_from;
  const std::size_t window = std::min(kWindowBytes, pieces.running.size());
  // The tail of this batch is copied as history for the next, so matches can reach back across the
  // boundary.
  pieces.pending.assign(pieces.running.end() - window, pieces.running.end());
  pieces.pending_from = window;
  pieces.pending.reserve(window + kBatchBytes);
  const int level = level_, memory_level = memory_level_;
  if (last) {
    // The final batch runs on the calling thread and holds no new bytes when the input ended
    // exactly on a batch boundary.
    pieces.done = deflate_pieces(pieces.running, pieces.running_from, level, memory_level, true);
    take_done(pieces.running.size() - pieces.running_from);
    return;
  }
  // The task reaches only the pieces, which stay where they are when the stream is moved.
  Pieces* running = &pieces;
  running->group.run([running, level, memory_level] {
    try {
      running->done = deflate_pieces(running->running, running->running_from, level, memory_level, false);
    } catch (const std::bad_alloc&) {
      running->done.ok = false;
    }
  });
}

void DeflateStream::append(std::string_view bytes) {
  append(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

Result<ZipCompressedEntry, CoreError> DeflateStream::finish() {
  if (!failure_ && pieces_) {
    take_batch(true);
    pieces_.reset();
  } else if (!failure_ && !deflate_input(Z_FINISH)) {
    failure_ = CoreError::zip("falha na compressão deflate");
  }
  if (failure_) return fail(*failure_);
  return std::move(entry_);
}

Result<ZipCompressedEntry, CoreError> deflated_entry(std::span<const std::uint8_t> data, int level) {
  DeflateStream stream(level);
  stream.append(data);
  return stream.finish();
}

Result<std::vector<std::uint8_t>, CoreError> deflate_raw(std::span<const std::uint8_t> data, int level) {
  auto entry = deflated_entry(data, level);
  if (!entry) return fail(std::move(entry).error());
  return std::move(entry->data);
}

}  // namespace tavro
