#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace tavro::pdf_reader {

// Raw deflate data (no zlib header) inflated piece by piece into the caller's buffers by ISA-L, which
// copies long matches of a short distance in runs: several times zlib's speed on data that deflates
// very far (a flat image). It ends after the final block, at damage, or where the data runs out.
class RawInflater {
 public:
  explicit RawInflater(std::span<const std::uint8_t> deflated);
  ~RawInflater();
  RawInflater(const RawInflater&) = delete;
  RawInflater& operator=(const RawInflater&) = delete;

  // Fills out with the next decoded bytes; fewer than its size only once the decoding has ended.
  std::size_t read(std::span<std::uint8_t> out);

 private:
  struct State;
  std::unique_ptr<State> state_;
  bool ended_ = false;
};

}  // namespace tavro::pdf_reader
