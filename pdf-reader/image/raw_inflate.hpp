#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tavro::pdf_reader {

// Raw deflate data (no zlib header) inflated piece by piece into the caller's buffers. It ends where
// zlib's inflate stops giving bytes: after the final block, at damage, or where the data runs out,
// each with the bytes of every symbol decoded whole before it. Long matches are copied in runs, not a
// byte at a time, which is what makes it quicker than zlib on data that deflates very far.
class RawInflater {
 public:
  explicit RawInflater(std::span<const std::uint8_t> deflated);

  // Fills out with the next decoded bytes; fewer than its size only once the decoding has ended.
  std::size_t read(std::span<std::uint8_t> out);

  // A decoding table: entry (symbol << 4 | code length) at each index of `bits` bits, length 0 where
  // no code leads.
  struct Codes {
    std::vector<std::uint16_t> entries;
    unsigned bits = 1;
  };

 private:
  enum class Phase { BlockStart, Stored, Coded, Ended };

  void start_block();
  bool read_code_lengths();
  std::size_t copy_stored(std::span<std::uint8_t> out, std::size_t at);
  std::size_t decode_coded(std::span<std::uint8_t> out, std::size_t at);
  std::size_t copy_match(std::span<std::uint8_t> out, std::size_t at);
  void remember(std::span<const std::uint8_t> produced);

  bool fill(unsigned count);  // at least count bits held; false when the data runs out first
  std::uint32_t take(unsigned count);

  std::span<const std::uint8_t> in_;
  std::size_t in_at_ = 0;
  std::uint64_t bit_buffer_ = 0;
  unsigned bit_count_ = 0;

  Phase phase_ = Phase::BlockStart;
  bool final_block_ = false;
  std::size_t stored_left_ = 0;
  std::size_t match_left_ = 0;
  std::size_t match_distance_ = 0;
  Codes literals_, distances_;

  // The last 32 KiB produced before the current read, each byte at its position modulo the size.
  std::array<std::uint8_t, 32768> window_{};
  std::uint64_t produced_ = 0;
};

}  // namespace tavro::pdf_reader
