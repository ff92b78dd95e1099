/*
 * Wraps libdeflate for data held whole in memory. Both inflating functions go through
 * decompress_exactly and differ in the libdeflate function they pass and in the check that
 * follows, while zlib_compress_whole goes the other way. Each call allocates its own libdeflate
 * object, freed by its deleter on every return path, so calls share no state. Failure is an empty
 * optional that does not say why.
 */
#include "core/zip/whole_deflate.hpp"

#include <libdeflate.h>

#include <memory>
#include <new>

namespace tavro {
namespace {

struct DecompressorFree {
  void operator()(libdeflate_decompressor* decompressor) const { libdeflate_free_decompressor(decompressor); }
};

struct CompressorFree {
  void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

using Decompress = decltype(&libdeflate_deflate_decompress);

// Without an actual-size answer, libdeflate fails unless the data fills out exactly.
std::optional<std::vector<std::uint8_t>> decompress_exactly(Decompress decompress,
                                                            std::span<const std::uint8_t> deflated, std::size_t size) {
  const std::unique_ptr<libdeflate_decompressor, DecompressorFree> decompressor(libdeflate_alloc_decompressor());
  if (!decompressor) return std::nullopt;
  std::vector<std::uint8_t> out(size);
  if (decompress(decompressor.get(), deflated.data(), deflated.size(), out.data(), out.size(), nullptr) !=
      LIBDEFLATE_SUCCESS)
    return std::nullopt;
  return out;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> inflate_whole(std::span<const std::uint8_t> deflated, std::uint64_t size,
                                                       std::uint32_t crc) {
  auto out = decompress_exactly(libdeflate_deflate_decompress, deflated, static_cast<std::size_t>(size));
  // Raw deflate carries no checksum, so the content is proved only by the caller's CRC; zlib data
  // ends in an Adler-32 that libdeflate checks itself.
  if (!out || libdeflate_crc32(0, out->data(), out->size()) != crc) return std::nullopt;
  return out;
}

std::optional<std::vector<std::uint8_t>> zlib_inflate_whole(std::span<const std::uint8_t> deflated, std::size_t size) {
  return decompress_exactly(libdeflate_zlib_decompress, deflated, size);
}

std::optional<std::vector<std::uint8_t>> zlib_compress_whole(std::span<const std::uint8_t> bytes, int level) {
  // libdeflate returns null for a level it does not support as well as for lack of memory.
  const std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(libdeflate_alloc_compressor(level));
  if (!compressor) return std::nullopt;
  // Room for the largest result, left unfilled: only the pages the result reaches are touched.
  const std::size_t bound = libdeflate_zlib_compress_bound(compressor.get(), bytes.size());
  const std::unique_ptr<std::uint8_t[]> room(new (std::nothrow) std::uint8_t[bound]);
  if (!room) return std::nullopt;
  const std::size_t size = libdeflate_zlib_compress(compressor.get(), bytes.data(), bytes.size(), room.get(), bound);
  if (size == 0) return std::nullopt;
  // Copies just the bytes written, so the result does not hold on to the whole bound.
  return std::vector<std::uint8_t>(room.get(), room.get() + size);
}

}  // namespace tavro
