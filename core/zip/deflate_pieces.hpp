#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tavro {

// Raw deflate of a large input in pieces, deflated at once on the data-parallel pool: each piece of
// kDeflatePieceBytes primed with the 32 KiB before it and ended on a byte boundary by a sync flush, the
// last one finished when `last`, so that the pieces' bytes joined in order are one deflate stream.
constexpr std::size_t kDeflatePieceBytes = 1 << 20;

struct DeflatedPieces {
  std::vector<std::uint8_t> data;
  std::uint32_t crc = 0;  // of the bytes deflated
  bool ok = true;
};

// The bytes of `buffer` from `from` on; those before it are only the first piece's dictionary. An empty
// last input still ends the stream.
DeflatedPieces deflate_pieces(std::span<const std::uint8_t> buffer, std::size_t from, int level, int memory_level,
                              bool last);

}  // namespace tavro
