/*
 * Inflates a whole deflate stream with libdeflate into a buffer of the expected size and hands it
 * back only if length and CRC-32 both match; each failure gives the same empty result.
 */
#include "core/zip/zip_whole_inflate.hpp"

#include <libdeflate.h>

#include <memory>

namespace tavro {
namespace {

struct DecompressorFree {
  void operator()(libdeflate_decompressor* decompressor) const { libdeflate_free_decompressor(decompressor); }
};

}  // namespace

std::optional<std::vector<std::uint8_t>> inflate_whole(std::span<const std::uint8_t> deflated, std::uint64_t size,
                                                       std::uint32_t crc) {
  const std::unique_ptr<libdeflate_decompressor, DecompressorFree> decompressor(libdeflate_alloc_decompressor());
  if (!decompressor) return std::nullopt;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(size));
  // Without an actual-size answer, libdeflate fails unless the data fills out exactly.
  if (libdeflate_deflate_decompress(decompressor.get(), deflated.data(), deflated.size(), out.data(), out.size(),
                                    nullptr) != LIBDEFLATE_SUCCESS)
    return std::nullopt;
  // A wrong stream can still fill the buffer exactly, so the length alone does not prove the
  // bytes.
  if (libdeflate_crc32(0, out.data(), out.size()) != crc) return std::nullopt;
  return out;
}

}  // namespace tavro
