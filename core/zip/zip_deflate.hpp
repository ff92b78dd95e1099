#pragma once

#include <cstddef>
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

// A deflated entry's bytes made as they are given, so that a large entry is never held uncompressed. Up
// to kDeflateWholeBytes they are the same bytes as deflating them whole; past that the rest goes in
// batches of pieces deflated on the data-parallel pool. Raw deflate (RFC 1951), as a zip entry holds it;
// level as zlib takes it (0 to 9, or -1 for the default), and memory_level too (1 to 9).
constexpr std::size_t kDeflateWholeBytes = 16 << 20;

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
  struct Pieces;
  bool deflate_input(int flush);
  // Ends the whole stream on a byte boundary; what follows goes in pieces primed with its window.
  void start_pieces();
  void append_pieces(std::span<const std::uint8_t> bytes);
  // Waits for the batch under way and adds its bytes; starts the next one unless `last`.
  void take_batch(bool last);

  int level_, memory_level_;
  std::unique_ptr<z_stream_s> stream_;
  std::unique_ptr<Pieces> pieces_;
  std::optional<CoreError> failure_;
  ZipCompressedEntry entry_;
};

// The entry of data deflated in one go.
Result<ZipCompressedEntry, CoreError> deflated_entry(std::span<const std::uint8_t> data, int level);
// Its bytes alone.
Result<std::vector<std::uint8_t>, CoreError> deflate_raw(std::span<const std::uint8_t> data, int level);

}  // namespace tavro
