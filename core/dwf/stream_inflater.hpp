#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include <zlib.h>

namespace tavro::dwf {

enum class InflateFormat { Zlib, Raw };

struct InflateOutcome {
  bool decoded = false;   // no decoding error (the input may have ended early or the limit been hit)
  bool hit_limit = false; // output stopped at the limit
  std::size_t produced = 0;  // output bytes, in output()
  std::size_t consumed = 0;  // input bytes taken by the decoder
};

// One inflate stream reused for many attempts (reset, not rebuilt, between them), with an output
// buffer that is kept and overwritten by each attempt.
class StreamInflater {
 public:
  StreamInflater();
  ~StreamInflater();
  StreamInflater(const StreamInflater&) = delete;
  StreamInflater& operator=(const StreamInflater&) = delete;

  // False when zlib could not set the stream up; every attempt then fails.
  bool ready() const { return ready_; }

  // Inflates from the start of input, stopping at output_limit bytes without error.
  InflateOutcome inflate(std::span<const std::uint8_t> input, InflateFormat format, std::size_t output_limit);

  // The output of the last attempt (its first produced bytes).
  std::span<const std::uint8_t> output(const InflateOutcome& outcome) const {
    return {buffer_.get(), outcome.produced};
  }

 private:
  // Makes the buffer capacity bytes long, keeping what it holds; false when memory ran out.
  bool grow(std::size_t capacity);

  z_stream stream_{};
  bool ready_ = false;
  struct Free {
    void operator()(std::uint8_t* bytes) const { std::free(bytes); }
  };
  // Grown by realloc, which moves the pages of a large buffer instead of copying its bytes, and
  // never zero-filled: zlib writes every byte that is read back.
  std::unique_ptr<std::uint8_t, Free> buffer_;
  std::size_t capacity_ = 0;
};

// The two-byte zlib header test: compression method 8 and a header divisible by 31.
bool looks_like_zlib_header(std::uint8_t first, std::uint8_t second);

}  // namespace tavro::dwf
