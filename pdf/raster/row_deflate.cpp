#include "pdf/raster/row_deflate.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <new>

#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include "core/support/tbb_hand_off.hpp"

namespace tavro::pdf {
namespace {

// The fastest level: most of a drawing is white, which deflate takes at any level.
constexpr int kLevel = 1;
constexpr int kWindowBits = 15;
// A hash of 4 Ki entries instead of zlib's default 32 Ki: deflate walks the whole hash for every 32 KiB
// of input, which took most of its time on these rows, and the files come out within 1 % of the size.
constexpr int kMemLevel = 5;
// zlib header of a 32 KiB window at the fastest level (CMF, FLG with its check bits).
constexpr std::array<std::uint8_t, 2> kZlibHeader = {0x78, 0x01};
// A last, empty block with fixed codes: closes the joined deflate streams.
constexpr std::array<std::uint8_t, 2> kLastEmptyBlock = {0x03, 0x00};
constexpr std::uint8_t kFilterNone = 0;
constexpr unsigned long kAdlerBase = 65521;
constexpr std::uint8_t kFilterUp = 2;

struct Chunk {
  std::vector<std::uint8_t> bytes;  // raw deflate, ended by a sync flush
  unsigned long adler = 1;          // of the filtered rows
  std::size_t length = 0;           // of the filtered rows
  bool ok = true;
};

// The row as RGB bytes after its filter type, each byte less the byte above it (when there is a row above).
void filter_row(std::uint8_t* out, const std::uint32_t* row, const std::uint32_t* above, std::uint32_t width) {
  if (!above) {
    *out++ = kFilterNone;
    for (std::uint32_t x = 0; x < width; ++x, out += 3) {
      out[0] = static_cast<std::uint8_t>(row[x] >> 16);
      out[1] = static_cast<std::uint8_t>(row[x] >> 8);
      out[2] = static_cast<std::uint8_t>(row[x]);
    }
    return;
  }
  *out++ = kFilterUp;
  for (std::uint32_t x = 0; x < width; ++x, out += 3) {
    out[0] = static_cast<std::uint8_t>((row[x] >> 16) - (above[x] >> 16));
    out[1] = static_cast<std::uint8_t>((row[x] >> 8) - (above[x] >> 8));
    out[2] = static_cast<std::uint8_t>(row[x] - above[x]);
  }
}

// The Adler-32 of count zero bytes: its low sum stays 1 and its high sum grows by 1 a byte.
unsigned long zeros_adler(std::size_t count) { return ((count % kAdlerBase) << 16) | 1; }

// Runs deflate over the pending input with that flush mode, appending the output to the chunk.
bool pump(z_stream& stream, int flush, std::vector<std::uint8_t>& out) {
  std::array<Bytef, 1 << 16> buffer;
  do {
    stream.next_out = buffer.data();
    stream.avail_out = static_cast<uInt>(buffer.size());
    if (deflate(&stream, flush) == Z_STREAM_ERROR) return false;
    out.insert(out.end(), buffer.data(), buffer.data() + (buffer.size() - stream.avail_out));
  } while (stream.avail_out == 0);
  return true;
}

// Filters and compresses rows first_row .. first_row + rows - 1 of the band; above is the row before
// the first (nothing for the image's first row).
Chunk deflate_rows(const std::uint32_t* first_row, std::size_t stride, std::uint32_t rows, const std::uint32_t* above,
                   std::uint32_t width) {
  Chunk chunk;
  z_stream stream{};
  if (deflateInit2(&stream, kLevel, Z_DEFLATED, -kWindowBits, kMemLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
    chunk.ok = false;
    return chunk;
  }
  try {
    std::vector<std::uint8_t> filtered(1 + std::size_t{width} * 3);
    for (std::uint32_t r = 0; r < rows && chunk.ok; ++r) {
      const std::uint32_t* row = first_row + r * stride;
      const std::uint32_t* reference = r == 0 ? above : row - stride;
      if (reference && std::equal(row, row + width, reference)) {
        // A row like the one above filters to zeros, whose checksum needs no pass over them.
        filtered[0] = kFilterUp;
        std::fill(filtered.begin() + 1, filtered.end(), 0);
        chunk.adler = adler32_combine(adler32_z(chunk.adler, filtered.data(), 1), zeros_adler(filtered.size() - 1),
                                      static_cast<z_off_t>(filtered.size() - 1));
      } else {
        filter_row(filtered.data(), row, reference, width);
        chunk.adler = adler32_z(chunk.adler, filtered.data(), filtered.size());
      }
      chunk.length += filtered.size();
      stream.next_in = filtered.data();
      stream.avail_in = static_cast<uInt>(filtered.size());
      chunk.ok = pump(stream, Z_NO_FLUSH, chunk.bytes);
    }
    if (chunk.ok) chunk.ok = pump(stream, Z_SYNC_FLUSH, chunk.bytes);
  } catch (const std::bad_alloc&) {
    chunk.ok = false;
  }
  deflateEnd(&stream);
  return chunk;
}

}  // namespace

FilteredRowDeflater::FilteredRowDeflater(std::uint32_t width)
    : width_(width), out_(kZlibHeader.begin(), kZlibHeader.end()), adler_(adler32(0, nullptr, 0)) {}

bool FilteredRowDeflater::add_band(const std::uint32_t* pixels, std::size_t stride, std::uint32_t rows) {
  if (!ok_ || rows == 0) return ok_;
  const std::size_t row_bytes = 1 + std::size_t{width_} * 3;
  const auto chunk_rows = static_cast<std::uint32_t>(std::clamp<std::size_t>(kChunkBytes / row_bytes, 1, rows));
  const std::uint32_t count = (rows + chunk_rows - 1) / chunk_rows;
  std::vector<Chunk> chunks(count);
  // Isolated: while it waits for the chunks, this thread takes no other work of the caller's (such as
  // another sheet, which would set its own fonts on this thread in the middle of this one).
  HandOff hand_off;
  tbb::this_task_arena::isolate([&] {
    tbb::parallel_for(std::uint32_t{0}, count, hand_off([&](std::uint32_t i) {
      const std::uint32_t first = i * chunk_rows;
      const std::uint32_t* above =
          first > 0 ? pixels + (first - 1) * stride : last_row_.empty() ? nullptr : last_row_.data();
      chunks[i] = deflate_rows(pixels + first * stride, stride, std::min(chunk_rows, rows - first), above, width_);
    }));
  });
  hand_off.taken();
  try {
    for (Chunk& chunk : chunks) {
      if (!chunk.ok) return ok_ = false;
      out_.insert(out_.end(), chunk.bytes.begin(), chunk.bytes.end());
      adler_ = adler32_combine(adler_, chunk.adler, static_cast<z_off_t>(chunk.length));
      chunk.bytes = {};
    }
    const std::uint32_t* last = pixels + (rows - 1) * stride;
    last_row_.assign(last, last + width_);
  } catch (const std::bad_alloc&) {
    ok_ = false;
  }
  return ok_;
}

std::optional<std::vector<std::uint8_t>> FilteredRowDeflater::finish() {
  if (!ok_) return std::nullopt;
  try {
    out_.insert(out_.end(), kLastEmptyBlock.begin(), kLastEmptyBlock.end());
    for (int shift = 24; shift >= 0; shift -= 8) out_.push_back(static_cast<std::uint8_t>(adler_ >> shift));
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  return std::move(out_);
}

}  // namespace tavro::pdf
