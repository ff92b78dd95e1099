#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace tavro::dwf {

// A UTF-16 text record of an inflated WHIP! stream, placed by the 'x' record in front of it
// ((0, 0) when there is none).
struct WhipText {
  std::string text;
  double x = 0, y = 0;
};

// Hands each accepted text record of stream to take, in order of position; take answers false to stop.
void read_whip_texts(std::span<const std::uint8_t> stream, const std::function<bool(WhipText&&)>& take);

}  // namespace tavro::dwf
