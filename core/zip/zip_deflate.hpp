#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/model/core_error.hpp"
#include "core/support/result.hpp"

struct z_stream_s;

namespace tavro {

// An entry whose data was compressed by the caller, for methods the writer does not compress itself.
struct ZipCompressedEntry {
  std::uint16_t method = 0;
  std::uint16_t flags = 0;  // general-purpose bits of the method (for LZMA, bit 1: end marker present)
  std::vector<std::uint8_t> data;
  std::uint32_t crc = 0;  // of the uncompressed bytes
  std::uint64_t size = 0;  // uncompressed
};

// A deflated entry's bytes made as they are given, the same bytes as deflating them whole, so that a
// large entry is never held uncompressed. Raw deflate (RFC 1951), as a zip entry holds it; level as zlib
// takes it (0 to 9, or -1 for the default), and memory_level too (1 to 9).
class DeflateStream {
 public:
  explicit DeflateStream(int level, int memory_level = 8);
  DeflateStream(DeflateStream&&) noexcept;
  DeflateStream& operator=(DeflateStream&&) noexcept;
  ~DeflateStream();

  void append(std::span<const std::uint8_t> bytes);
  void append(std::string_view bytes);
  // The entry of everything appended; a bad level or a compression failure is reported here.
  Result<ZipCompressedEntry, CoreError> finish();

 private:
  bool deflate_input(int flush);

  std::unique_ptr<z_stream_s> stream_;
  std::optional<CoreError> failure_;
  ZipCompressedEntry entry_;
};

// The entry of data deflated in one go.
Result<ZipCompressedEntry, CoreError> deflated_entry(std::span<const std::uint8_t> data, int level);
// Its bytes alone.
Result<std::vector<std::uint8_t>, CoreError> deflate_raw(std::span<const std::uint8_t> data, int level);

}  // namespace tavro
