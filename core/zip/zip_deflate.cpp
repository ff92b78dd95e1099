#include "core/zip/zip_deflate.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <string>

#include "core/zip/zip_crc.hpp"
#include "core/zip/zip_records.hpp"

namespace tavro {
namespace {

using zip_records::kDeflated;

}  // namespace

DeflateStream::DeflateStream(int level, int memory_level) : stream_(std::make_unique<z_stream_s>()) {
  entry_.method = kDeflated;
  if (deflateInit2(stream_.get(), level, Z_DEFLATED, -MAX_WBITS, memory_level, Z_DEFAULT_STRATEGY) != Z_OK) {
    stream_.reset();
    failure_ = CoreError::zip("nível de compressão deflate inválido: " + std::to_string(level));
  }
}

DeflateStream::DeflateStream(DeflateStream&&) noexcept = default;
DeflateStream& DeflateStream::operator=(DeflateStream&&) noexcept = default;

DeflateStream::~DeflateStream() {
  if (stream_) deflateEnd(stream_.get());
}

bool DeflateStream::deflate_input(int flush) {
  std::array<std::uint8_t, 64 * 1024> chunk;
  int ret = Z_OK;
  do {
    stream_->next_out = chunk.data();
    stream_->avail_out = chunk.size();
    ret = deflate(stream_.get(), flush);
    if (ret == Z_STREAM_ERROR || (ret == Z_BUF_ERROR && flush == Z_FINISH)) return false;
    entry_.data.insert(entry_.data.end(), chunk.data(), chunk.data() + (chunk.size() - stream_->avail_out));
  } while (stream_->avail_out == 0 || (flush == Z_FINISH && ret != Z_STREAM_END));
  return true;
}

void DeflateStream::append(std::span<const std::uint8_t> bytes) {
  if (failure_) return;
  entry_.crc = zip_crc32(bytes, entry_.crc);
  entry_.size += bytes.size();
  // zlib counts input in 32-bit units; hand it over in pieces.
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t piece = std::min<std::size_t>(bytes.size() - at, 1u << 30);
    stream_->next_in = const_cast<Bytef*>(bytes.data() + at);
    stream_->avail_in = static_cast<uInt>(piece);
    at += piece;
    if (!deflate_input(Z_NO_FLUSH)) {
      failure_ = CoreError::zip("falha na compressão deflate");
      return;
    }
  }
}

void DeflateStream::append(std::string_view bytes) {
  append(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

Result<ZipCompressedEntry, CoreError> DeflateStream::finish() {
  if (!failure_ && !deflate_input(Z_FINISH)) failure_ = CoreError::zip("falha na compressão deflate");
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
