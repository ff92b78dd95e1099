/*
 * Feeds bytes to zlib as they arrive and collects the compressed output, the running CRC and the
 * uncompressed size in one zip entry. An error in the constructor or in append() is kept in
 * failed_ and reported by finish(), which moves the entry out and so must be the last call.
 */
#include "converter/deflated_part.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <span>

#include "core/zip/zip_crc.hpp"

namespace tavro::converter {
namespace {

constexpr std::uint16_t kDeflateMethod = 8;

}  // namespace

DeflatedPart::DeflatedPart(int level) : stream_(std::make_unique<z_stream_s>()) {
  entry_.method = kDeflateMethod;
  // Negative window bits ask for raw deflate data without zlib's header and trailer, as zip
  // entries require.
  failed_ = deflateInit2(stream_.get(), level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK;
}

DeflatedPart::DeflatedPart(DeflatedPart&&) noexcept = default;
DeflatedPart& DeflatedPart::operator=(DeflatedPart&&) noexcept = default;

DeflatedPart::~DeflatedPart() {
  // stream_ is null once the part has been moved from.
  if (stream_ && !failed_) deflateEnd(stream_.get());
}

bool DeflatedPart::deflate_input(int flush) {
  std::array<std::uint8_t, 64 * 1024> chunk;
  int ret = Z_OK;
  do {
    stream_->next_out = chunk.data();
    stream_->avail_out = chunk.size();
    ret = deflate(stream_.get(), flush);
    // Without Z_FINISH, Z_BUF_ERROR is no failure: output that exactly fills the chunk causes
    // another round, which may find nothing left to do.
    if (ret == Z_STREAM_ERROR || (ret == Z_BUF_ERROR && flush == Z_FINISH)) return false;
    entry_.data.insert(entry_.data.end(), chunk.data(), chunk.data() + (chunk.size() - stream_->avail_out));
  } while (stream_->avail_out == 0 || (flush == Z_FINISH && ret != Z_STREAM_END));
  return true;
}

void DeflatedPart::append(std::string_view bytes) {
  const std::span data(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  entry_.crc = zip_crc32(data, entry_.crc);
  entry_.size += data.size();
  // zlib counts input in 32-bit units; hand it over in pieces.
  for (std::size_t at = 0; at < data.size() && !failed_;) {
    // 2.5 GiB goes in as 1, 1 and 0.5 GiB.
    const std::size_t piece = std::min<std::size_t>(data.size() - at, 1u << 30);
    stream_->next_in = const_cast<Bytef*>(data.data() + at);
    stream_->avail_in = static_cast<uInt>(piece);
    at += piece;
    failed_ = !deflate_input(Z_NO_FLUSH);
  }
}

Result<ZipCompressedEntry, std::string> DeflatedPart::finish() {
  if (failed_ || !deflate_input(Z_FINISH)) return fail(std::string("falha na compressão deflate"));
  return std::move(entry_);
}

}  // namespace tavro::converter
