// The zip layer alone: the archive's records, the salvage of a damaged directory and every entry's
// decompression (stored, deflate, bzip2, LZMA, XZ, Zstandard) within the fuzz limits.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/zip/zip_archive.hpp"
#include "fuzz/harness/fuzz_limits.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto archive =
      tavro::ZipArchive::open_bytes(std::vector<std::uint8_t>(data, data + size), tavro::fuzz::kReadLimits.zip);
  if (!archive) return 0;
  for (std::size_t i = 0; i < archive->size(); ++i) {
    (void)archive->declared_size(i);
    (void)archive->read(i);
    (void)archive->find(archive->name(i));
  }
  return 0;
}
