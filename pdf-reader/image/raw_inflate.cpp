#include "pdf-reader/image/raw_inflate.hpp"

#include <isa-l/igzip_lib.h>

#include <limits>

namespace tavro::pdf_reader {

struct RawInflater::State {
  inflate_state inflating;
};

RawInflater::RawInflater(std::span<const std::uint8_t> deflated) : state_(std::make_unique<State>()) {
  inflate_state& s = state_->inflating;
  isal_inflate_init(&s);
  s.crc_flag = ISAL_DEFLATE;
  // ISA-L counts input in 32 bits; the callers' streams are far smaller.
  if (deflated.size() > std::numeric_limits<std::uint32_t>::max()) deflated = deflated.first(0);
  s.next_in = const_cast<std::uint8_t*>(deflated.data());
  s.avail_in = static_cast<std::uint32_t>(deflated.size());
}

RawInflater::~RawInflater() = default;

std::size_t RawInflater::read(std::span<std::uint8_t> out) {
  inflate_state& s = state_->inflating;
  std::size_t filled = 0;
  while (!ended_ && filled < out.size()) {
    const std::size_t room = std::min<std::size_t>(out.size() - filled, std::numeric_limits<std::uint32_t>::max());
    s.next_out = out.data() + filled;
    s.avail_out = static_cast<std::uint32_t>(room);
    const int status = isal_inflate(&s);
    filled += room - s.avail_out;
    // Damage, the final block's end, or no more input with room left: nothing more will come.
    ended_ = status != ISAL_DECOMP_OK || s.block_state == ISAL_BLOCK_FINISH || s.avail_out > 0;
  }
  return filled;
}

}  // namespace tavro::pdf_reader
